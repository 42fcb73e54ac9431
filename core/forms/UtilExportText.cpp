/*
 * Turns a finished export table into the bytes of a delimited text, an XML document or an HTML
 * page, each built in memory and returned whole. The delimited and HTML writers take their texts
 * through RowTexts and CaptionTexts, which neutralise formula-like texts first; quoting or
 * escaping for the format comes after that. The XML writer takes captions and texts as they are
 * and changes just what XML cannot carry. A group row becomes one field, one Group element or one
 * cell across the table, in its place among the data rows.
 */
#include "core/forms/UtilExportText.h"

#include <QXmlStreamWriter>

namespace {

// Goes ahead of the delimited text, where nothing else tells the encoding: without it a
// spreadsheet program may read the bytes in a local code page and garble letters beyond ASCII.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

} // namespace

// The first character that needs quoting decides for the whole text. With a comma as separator,
// a,"b" becomes "a,""b"""; with a tab, a,b stays bare.
QString DelimitedField(const QString &iText, QChar iSeparator)
{
    for (const QChar c : iText) {
        if (c == iSeparator || c == u'"' || c == u'\r' || c == u'\n') {
            QString quoted = iText;
            // Inner quotes are doubled before the outer pair is added, or the outer pair would be
            // doubled too.
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            return u'"' + quoted + u'"';
        }
    }
    return iText;
}

namespace {

// The texts of a row as a spreadsheet program should read them: formula-like texts
// neutralised (for HTML also after leading white space), numbers, Booleans and dates as shown.
QStringList RowTexts(const TExportTable &iTable, const TExportRow &iRow, bool iHtml)
{
    // A group row gives exactly one text, which WriteHtmlBytes relies on when it takes the first.
    if (iRow.Group)
        return { NeutralizedText(iRow.GroupText, iHtml) };
    // The number -5 keeps its text and stays a number for the reader, while a stored text "-5"
    // becomes '-5. The loop ends with the shortest of the three lists; texts past that stay
    // unchanged.
    QStringList texts = iRow.Texts;
    for (qsizetype c = 0; c < texts.size() && c < iRow.Values.size() && c < iTable.Columns.size();
         ++c)
        if (ExportIsText(iRow.Values.at(c), iTable.Columns.at(c)))
            texts[c] = NeutralizedText(texts.at(c), iHtml);
    return texts;
}

// A caption has no stored value to test, so each one is treated as text.
QStringList CaptionTexts(const TExportTable &iTable, bool iHtml)
{
    QStringList texts;
    for (const TExportColumn &column : iTable.Columns)
        texts.append(NeutralizedText(column.Caption, iHtml));
    return texts;
}

} // namespace

QByteArray WriteDelimitedBytes(const TExportTable &iTable, QChar iSeparator)
{
    QString text;
    const auto line = [&](const QStringList &iTexts) {
        for (qsizetype i = 0; i < iTexts.size(); ++i) {
            // The separator goes before each field but the first, so an empty text still holds its
            // column: a, nothing, c gives a,,c.
            if (i > 0)
                text += iSeparator;
            // Quoting follows neutralising, so the apostrophe ends up inside the quotes: =1,2 is
            // written as "'=1,2".
            text += DelimitedField(iTexts.at(i), iSeparator);
        }
        text += QStringLiteral("\r\n");
    };
    line(CaptionTexts(iTable, false));
    for (const TExportRow &row : iTable.Rows)
        line(RowTexts(iTable, row, false));
    return Utf8Bom + text.toUtf8();
}

namespace {

// XML 1.0 cannot carry most control characters, not even escaped.
QString XmlText(QString iText)
{
    // One character replaces one, so the length stays; tab, LF and CR are the three controls XML
    // 1.0 allows.
    for (QChar &c : iText)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar(0xFFFD);
    return iText;
}

// QXmlStreamWriter writes a CR as it is, and every XML reader reads CR LF back as LF.
void WriteXmlText(QXmlStreamWriter &ioXml, const QString &iText)
{
    // Split at each CR, with a character reference written between the parts: a CR LF b goes out
    // as a, &#13;, LF, b, and a reader gets both characters back.
    const QStringList parts = XmlText(iText).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            ioXml.writeEntityReference(QStringLiteral("#13"));
        ioXml.writeCharacters(parts.at(i));
    }
}

// Used in place of the writer's own text element call, which would put a CR out bare.
void WriteXmlTextElement(QXmlStreamWriter &ioXml, const QString &iName, const QString &iText)
{
    ioXml.writeStartElement(iName);
    WriteXmlText(ioXml, iText);
    ioXml.writeEndElement();
}

} // namespace

QByteArray WriteXmlBytes(const TExportTable &iTable)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // The indentation goes between elements and not into those that hold text, so cell texts are
    // not changed by it.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Table"));
    if (!iTable.Title.isEmpty())
        xml.writeAttribute(QStringLiteral("Title"), XmlText(iTable.Title));
    xml.writeStartElement(QStringLiteral("Columns"));
    for (const TExportColumn &column : iTable.Columns) {
        xml.writeStartElement(QStringLiteral("Column"));
        // XmlText is enough for an attribute, since the writer itself puts tabs, LFs and CRs there
        // as character references.
        xml.writeAttribute(QStringLiteral("Caption"), XmlText(column.Caption));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Rows"));
    for (const TExportRow &row : iTable.Rows) {
        // Group and Row elements are siblings in table order; the depth is told by Level alone.
        if (row.Group) {
            xml.writeStartElement(QStringLiteral("Group"));
            xml.writeAttribute(QStringLiteral("Level"), QString::number(row.Level));
            WriteXmlText(xml, row.GroupText);
            xml.writeEndElement();
            continue;
        }
        xml.writeStartElement(QStringLiteral("Row"));
        xml.writeAttribute(QStringLiteral("Level"), QString::number(row.Level));
        for (const QString &cell : row.Texts)
            WriteXmlTextElement(xml, QStringLiteral("Cell"), cell);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

// One line of a cell, escaped. Calc's import drops the blanks that start a line, even written
// as "&#32;", but reads a non-breaking space as a blank; it folds a run of plain blanks to one
// but keeps "&#32;". A single blank between words stays plain.
QString HtmlCellLine(const QString &iLine)
{
    // Escaping comes first, or the ampersands of the entities added below would be escaped as
    // well.
    const QString escaped = iLine.toHtmlEscaped(); // adds no blank, removes none
    QString html;
    html.reserve(escaped.size());
    bool leading = true;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        // Stays true up to the first character that is not a blank; a tab ends it too. Two blanks,
        // a, two blanks, b gives &nbsp;&nbsp;a, a plain blank, &#32; and b.
        leading = leading && c == u' ';
        // A blank at index 0 is taken by this branch, so the look back at i - 1 below has a
        // character to read.
        if (leading)
            html += QStringLiteral("&nbsp;");
        else if (c == u' ' && (escaped.at(i - 1) == u' ' || escaped.at(i - 1) == u'\t'))
            html += QStringLiteral("&#32;");
        else
            html += c;
    }
    return html;
}

// Escaped, each line break (CR LF, CR or LF) a <br>, blanks kept for a spreadsheet's import
// (HtmlCellLine); a browser keeps them, and tabs, by the style this adds.
QString HtmlCell(const QString &iText, QString &ioStyle)
{
    QString text = iText;
    // CR LF is folded before the lone CR, or it would count as two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = HtmlCellLine(line);
    const QString html = lines.join(QStringLiteral("<br>"));
    if (iText.contains(u'\t') || iText.contains(QStringLiteral("  ")) || iText.startsWith(u' ')
        || iText.endsWith(u' '))
        ioStyle += (ioStyle.isEmpty() ? QString() : QStringLiteral("; "))
            + QStringLiteral("white-space: pre-wrap");
    return html;
}

// The style goes in unescaped: it is built here from fixed words and numbers, not from table
// texts.
QString StyleAttribute(const QString &iStyle)
{
    return iStyle.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(iStyle);
}

} // namespace

QByteArray WriteHtmlBytes(const TExportTable &iTable)
{
    // Right is tested before centre; whatever has neither flag is left.
    const auto align = [](Qt::Alignment iAlignment) {
        if (iAlignment & Qt::AlignRight)
            return QStringLiteral("right");
        if (iAlignment & Qt::AlignHCenter)
            return QStringLiteral("center");
        return QStringLiteral("left");
    };
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                           "<title>%1</title>\r\n<style>\r\n"
                           "table { border-collapse: collapse; }\r\n"
                           "th, td { border: 1px solid #c0c0c0; padding: 2px 6px; }\r\n"
                           "th { background: #e8e8e8; }\r\n"
                           "tr.group td { background: #f0f0f0; font-weight: bold; }\r\n"
                           "</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>")
                .arg(iTable.Title.toHtmlEscaped());
    for (const QString &caption : CaptionTexts(iTable, true)) {
        QString style;
        // HtmlCell may add to the style, so it has to run before StyleAttribute reads it.
        const QString cell = HtmlCell(caption, style);
        // Both values go in with one arg call: chained calls would also replace a "%2" that stands
        // in a caption.
        html += QStringLiteral("<th%1>%2</th>").arg(StyleAttribute(style), cell);
    }
    html += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (const TExportRow &row : iTable.Rows) {
        const QStringList texts = RowTexts(iTable, row, true);
        if (row.Group) {
            QString style = QStringLiteral("padding-left: %1em").arg(row.Level);
            const QString cell = HtmlCell(texts.first(), style);
            // The span is at least 1, even for a table without columns.
            html += QStringLiteral("<tr class=\"group\"><td colspan=\"%1\"%2>%3</td></tr>\r\n")
                        .arg(qMax<qsizetype>(1, iTable.Columns.size()))
                        .arg(StyleAttribute(style), cell);
            continue;
        }
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < texts.size(); ++c) {
            QString style = QStringLiteral("text-align: ") + align(iTable.Columns.at(c).Alignment);
            // Data rows sit half an em deeper than a group row of the same level: at level 2 the
            // first cell gets 2.5em, the group 2em.
            if (c == 0 && row.Level > 0)
                style += QStringLiteral("; padding-left: %1em").arg(row.Level + 0.5);
            const QString cell = HtmlCell(texts.at(c), style);
            html += QStringLiteral("<td%1>%2</td>").arg(StyleAttribute(style), cell);
        }
        html += QStringLiteral("</tr>\r\n");
    }
    html += QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return html.toUtf8();
}
