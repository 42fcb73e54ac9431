/*
 * Brings another program's window to the front by talking to the X server over the connection Qt
 * already holds. The root window's client list supplies the candidates, each candidate's title is
 * read and compared, and the first match is restored, raised and activated through requests meant
 * for the window manager. Reads are round trips that wait for a reply, while the closing requests
 * are only queued and need a flush at the end. Without an X11 connection nothing is asked and the
 * answer is false.
 */
#include "platform/shell/ShellWindow.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The xcb library hands out replies allocated with malloc and leaves freeing them to the caller,
// so a plain delete would be wrong here.
struct TFree
{
    void operator()(void *iPointer) const { std::free(iPointer); }
};
template<typename T> using TXcbReply = std::unique_ptr<T, TFree>;

// Gives null when there is no application object or Qt runs on another platform plugin. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t *X11Connection()
{
    if (!qGuiApp)
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *iConnection, const char *iName)
{
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request itself fails.
    const TXcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(iConnection,
                              xcb_intern_atom(iConnection, 0, uint16_t(std::strlen(iName)), iName),
                              nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property's bytes; empty when the window has none of that type.
QByteArray Property(xcb_connection_t *iConnection,
                    xcb_window_t iWindow,
                    xcb_atom_t iProperty,
                    xcb_atom_t iType)
{
    // The length is counted in four-byte units: 65536 of them read at most 262144 bytes, and a
    // longer value is cut there.
    const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        iConnection,
        xcb_get_property(iConnection, 0, iWindow, iProperty, iType, 0, 1 << 16),
        nullptr));
    // A missing property is reported with type none and one of another type with its real type, so
    // this one test covers both.
    if (!reply || reply->type != iType)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<xcb_window_t> Windows(const QByteArray &iBytes)
{
    QList<xcb_window_t> windows;
    // Bytes short of a whole id at the end are ignored: 10 bytes give two ids, at 0 and 4. The
    // copy avoids reading through a pointer that may not be aligned.
    for (qsizetype at = 0; at + qsizetype(sizeof(xcb_window_t)) <= iBytes.size();
         at += sizeof(xcb_window_t)) {
        xcb_window_t window;
        std::memcpy(&window, iBytes.constData() + at, sizeof window);
        windows.append(window);
    }
    return windows;
}

// Prefers the UTF-8 title and falls back to the older Latin-1 one. A window with neither gives an
// empty string, which cannot match because empty titles are refused before the search.
QString
Title(xcb_connection_t *iConnection, xcb_window_t iWindow, xcb_atom_t iNetName, xcb_atom_t iUtf8)
{
    const QByteArray utf8 = Property(iConnection, iWindow, iNetName, iUtf8);
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(Property(iConnection, iWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

// A client message to the root window, as the window manager expects requests.
void SendToRoot(xcb_connection_t *iConnection,
                xcb_window_t iRoot,
                xcb_window_t iWindow,
                xcb_atom_t iType,
                const uint32_t (&iData)[5])
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = iWindow;
    event.type = iType;
    // The array is taken by reference, so sizeof covers all five words, 20 bytes; a pointer
    // parameter would copy only a part.
    std::memcpy(event.data.data32, iData, sizeof iData);
    xcb_send_event(iConnection,
                   0,
                   iRoot,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

bool ActivateTopLevelWindow(const QString &iTitle)
{
    xcb_connection_t *connection = X11Connection();
    if (!connection || iTitle.isEmpty())
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const xcb_window_t root = screen->root;
    const xcb_atom_t clientList = Atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t wmState = Atom(connection, "WM_STATE");
    const xcb_atom_t changeState = Atom(connection, "WM_CHANGE_STATE");
    if (clientList == XCB_ATOM_NONE)
        return false;

    // Without a window manager that keeps this list the property is absent, the list is empty and
    // the loop never runs.
    for (const xcb_window_t window :
         Windows(Property(connection, root, clientList, XCB_ATOM_WINDOW))) {
        if (Title(connection, window, netName, utf8) != iTitle)
            continue;
        // WM_STATE's first word is 3 for an iconic window: map it to restore it.
        const QByteArray state = Property(connection, window, wmState, wmState);
        // Stays 0 when the window has no state property, which counts as not minimised.
        uint32_t current = 0;
        if (state.size() >= qsizetype(sizeof current))
            std::memcpy(&current, state.constData(), sizeof current);
        if (current == 3) {
            xcb_map_window(connection, window);
            const uint32_t normal[5] { 1, 0, 0, 0, 0 };
            SendToRoot(connection, root, window, changeState, normal);
        }
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Source 2: a request on the user's behalf, which window managers honour.
        const uint32_t activate[5] { 2, XCB_CURRENT_TIME, 0, 0, 0 };
        SendToRoot(connection, root, window, active, activate);
        // The requests above sit in the connection's buffer until it is flushed. True means the
        // window was found and asked for, not that the window manager has complied.
        xcb_flush(connection);
        return true;
    }
    return false;
}
