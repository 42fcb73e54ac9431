#pragma once

#include "core/logic/UtilNames.h"
#include "workspace/TypeProperty.h"

#include <QList>
#include <QString>
#include <QStringView>

class TWorkspace;
class TWorkspaceControl;
struct TPropertyTable;

// The workspace text: the tree of a workspace's objects with their stored properties, one
// object block inside its parent's block, two spaces per depth, CR LF after every line. It is
// the server file of a workspace, its undo snapshots and, block by block, the designer's
// clipboard.

// "Error saving components." and "Error loading components." as the storage gives them (the
// second is translated where an error stops the reading of objects).
extern const char *const SaveErrorText;
extern const char *const LoadErrorText;

// The text of the whole workspace (one block at depth 0). False with empty outputs for null.
bool SaveWorkspaceToText(const TWorkspace *iWorkspace, QString &oText, QString &oError);
// Reads one workspace block into the existing (normally emptied) workspace: the header's class
// is ignored, its name becomes the workspace's unless the workspace has one; the root's lines
// go to the workspace and each nested block becomes an object of it. A syntax error gives
// "Error loading components." as it stands, an error that stops the reading of objects the
// translated text. Objects read before an error stay.
bool LoadWorkspaceFromText(TWorkspace *iWorkspace, const QString &iText, QString &oError);
// The blocks of the listed objects (null entries skipped), each at depth 0 with its children;
// oCount is the number of blocks. False with empty outputs when iRoot is null.
bool SaveComponentsToText(const QList<TComponent *> &iList,
                          const TWorkspace *iRoot,
                          QString &oText,
                          int &oCount,
                          QString &oError);
// Reads each top-level block as a new object of iRoot under iParent, with a fresh rename list
// per block, and appends the new top-level objects to oList (emptied first). False with an
// empty error for an empty text; any error gives "Error loading components." as it stands,
// and the blocks read before it stay.
bool LoadComponentsFromText(const QString &iText,
                            TWorkspace *iRoot,
                            TWorkspace *iParent,
                            QList<TComponent *> &oList,
                            QString &oError);

// The designer's clipboard: "ComponentCount=" and the number of blocks on the first line,
// then the blocks.
bool SaveComponentsToClipboardText(const QList<TComponent *> &iList,
                                   const TWorkspace *iRoot,
                                   QString &oText,
                                   QString &oError);
// Pastes a clipboard text into iWorkspace (root and parent); false with an empty error, and
// nothing read, when the first line does not begin with "ComponentCount=".
bool LoadComponentsFromClipboardText(const QString &iText,
                                     TWorkspace *iWorkspace,
                                     QList<TComponent *> &oList,
                                     QString &oError);

// The classes a text may name in a header, in the order of registration. A class whose part
// of the model has not landed has no meta-object and no factory yet; abstract and collection
// classes never get a factory, and TWorkspace is created only as the root.
struct TWorkspaceClass
{
    const char *Name;
    const QMetaObject *Class = nullptr;
    TWorkspaceControl *(*Create)(TComponent *iOwner) = nullptr;
    bool Abstract = false;
    bool Collection = false; // a collection or a collection item: made by its collection
};
const QList<TWorkspaceClass> &WorkspaceClasses();
// The registered class of that name (letter case ignored); null when none.
const TWorkspaceClass *FindWorkspaceClass(QStringView iName);
// Adds a class, or gives a registered name its meta-object and factory.
void RegisterWorkspaceClass(const TWorkspaceClass &iClass);
template<typename T> TWorkspaceControl *CreateWorkspaceObject(TComponent *iOwner)
{
    return new T(iOwner);
}

// The platform's colour names: the writer uses the name when the value has one, the reader
// accepts every name (letter case ignored).
bool ColorToName(TColor iColor, QString &oName);
bool NameToColor(QStringView iName, TColor &oColor);
// A floating-point value as the text writes it: "." and exactly 18 decimals, at most 16
// significant digits; "E" form only above 16 digits before the point. NaN and infinities,
// which the format has no form for, are written as 0.
QString FloatToText(double iValue);

// Writes one object's block; used by the conversions above and by the benchmark.
void WriteComponentBlock(QString &ioText, const TWorkspaceControl *iObject, int iDepth);
