#include "core/forms/UtilExportText.h"

#include <QXmlStreamWriter>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

} // namespace

QByteArray WriteDelimitedBytes(const TExportTable &iTable, QChar iSeparator)
{
    const bool csv = iSeparator == u',';
    const auto field = [&](QString iText) {
        if (!csv) {
            // One line per row and one tab per column, whatever the cell holds.
            for (QChar &c : iText)
                if (c == u'\t' || c == u'\r' || c == u'\n')
                    c = u' ';
            return iText;
        }
        if (iText.contains(u',') || iText.contains(u'"') || iText.contains(u'\r')
            || iText.contains(u'\n')) {
            iText.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            return u'"' + iText + u'"';
        }
        return iText;
    };
    QString text;
    QStringList cells;
    for (const TExportColumn &column : iTable.Columns)
        cells.append(field(column.Caption));
    text += cells.join(iSeparator) + QStringLiteral("\r\n");
    for (const TExportRow &row : iTable.Rows) {
        cells.clear();
        if (row.Group)
            cells.append(field(row.GroupText));
        else
            for (const QString &cell : row.Texts)
                cells.append(field(cell));
        text += cells.join(iSeparator) + QStringLiteral("\r\n");
    }
    return Utf8Bom + text.toUtf8();
}

namespace {

// XML 1.0 cannot carry most control characters, not even escaped.
QString XmlText(QString iText)
{
    for (QChar &c : iText)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar(0xFFFD);
    return iText;
}

} // namespace

QByteArray WriteXmlBytes(const TExportTable &iTable)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Table"));
    if (!iTable.Title.isEmpty())
        xml.writeAttribute(QStringLiteral("Title"), XmlText(iTable.Title));
    xml.writeStartElement(QStringLiteral("Columns"));
    for (const TExportColumn &column : iTable.Columns) {
        xml.writeStartElement(QStringLiteral("Column"));
        xml.writeAttribute(QStringLiteral("Caption"), XmlText(column.Caption));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Rows"));
    for (const TExportRow &row : iTable.Rows) {
        if (row.Group) {
            xml.writeStartElement(QStringLiteral("Group"));
            xml.writeAttribute(QStringLiteral("Level"), QString::number(row.Level));
            xml.writeCharacters(XmlText(row.GroupText));
            xml.writeEndElement();
            continue;
        }
        xml.writeStartElement(QStringLiteral("Row"));
        xml.writeAttribute(QStringLiteral("Level"), QString::number(row.Level));
        for (const QString &cell : row.Texts)
            xml.writeTextElement(QStringLiteral("Cell"), XmlText(cell));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray WriteHtmlBytes(const TExportTable &iTable)
{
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
    for (const TExportColumn &column : iTable.Columns)
        html += QStringLiteral("<th>%1</th>").arg(column.Caption.toHtmlEscaped());
    html += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (const TExportRow &row : iTable.Rows) {
        if (row.Group) {
            html += QStringLiteral("<tr class=\"group\"><td colspan=\"%1\" "
                                   "style=\"padding-left: %2em\">%3</td></tr>\r\n")
                        .arg(qMax<qsizetype>(1, iTable.Columns.size()))
                        .arg(row.Level)
                        .arg(row.GroupText.toHtmlEscaped());
            continue;
        }
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < row.Texts.size(); ++c) {
            QString style = QStringLiteral("text-align: ") + align(iTable.Columns.at(c).Alignment);
            if (c == 0 && row.Level > 0)
                style += QStringLiteral("; padding-left: %1em").arg(row.Level + 0.5);
            html += QStringLiteral("<td style=\"%1\">%2</td>")
                        .arg(style, row.Texts.at(c).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>\r\n");
    }
    html += QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return html.toUtf8();
}
