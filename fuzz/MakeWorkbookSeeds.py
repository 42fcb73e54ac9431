#!/usr/bin/python3
# Writes the hand-made seeds of fuzz/workbook-corpus: small workbooks of other writers and
# hostile files, each named for what it tries ("valid-..." must open, "malformed-..." must be
# refused). valid-libxlsxwriter.xlsx beside them was written by libxlsxwriter itself: comments
# and document comments with CR LF, formulas with text and number results, hidden and
# grouped rows and columns, charts on two sheets.
import io, os, struct, sys, zipfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "workbook-corpus")
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def parts(sheet='<row r="1"><c r="A1"><v>1</v></c></row>', styles=None, workbook=None):
    return {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "_rels/.rels": f'<?xml version="1.0"?><Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": workbook or f'<?xml version="1.0"?><workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": f'<?xml version="1.0"?><Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{REL}/styles" Target="styles.xml"/></Relationships>',
        "xl/styles.xml": styles or f'<?xml version="1.0"?><styleSheet xmlns="{MAIN}"><fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders><cellXfs count="1"><xf/></cellXfs></styleSheet>',
        "xl/worksheets/sheet1.xml": f'<?xml version="1.0"?><worksheet xmlns="{MAIN}"><sheetData>{sheet}</sheetData></worksheet>',
    }


def archive(items, method=zipfile.ZIP_DEFLATED):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", method) as z:
        for name, text in items.items():
            z.writestr(name, text)
    return data.getvalue()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("valid-minimal.xlsx", archive(parts()))
write("valid-shared-formula.xlsx", archive(parts(
    '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>'
    '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>'
    '<row r="3"><c r="B3"><f>SUM(</f><v>7</v></c><c r="C3" t="inlineStr"><is><t>in&#13;\nline</t></is></c></row>')))
write("malformed-empty.xlsx", b"")
with open(os.path.join(HERE, "valid-minimal.xlsx"), "rb") as f:
    whole = f.read()
write("malformed-truncated.xlsx", whole[: len(whole) // 2])
write("malformed-not-a-zip.xlsx", bytes(range(256)) * 4)
write("malformed-external-entity.xlsx", archive(parts(workbook=
    '<?xml version="1.0"?><!DOCTYPE workbook [<!ENTITY e SYSTEM "file:///etc/hostname">]>'
    f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="&e;" sheetId="1" r:id="rId1"/></sheets></workbook>')))
write("malformed-deep-nesting.xlsx", archive(parts('<row r="1">' + "<x>" * 100000 + "</x>" * 100000 + "</row>")))
write("malformed-style-past-table.xlsx", archive(parts('<row r="1"><c r="A1" s="99"><v>1</v></c></row>')))
write("malformed-cell-beyond-xfd.xlsx", archive(parts('<row r="1"><c r="XFE1"><v>1</v></c></row>')))
write("malformed-row-beyond-sheet.xlsx", archive(parts('<row r="1048577"><c r="A1048577"><v>1</v></c></row>')))
write("malformed-string-past-table.xlsx", archive(parts('<row r="1"><c r="A1" t="s"><v>5</v></c></row>')))
write("malformed-no-number.xlsx", archive(parts('<row r="1"><c r="A1"><v>1e999x</v></c></row>')))
write("malformed-no-workbook.xlsx", archive({"_rels/.rels": f'<Relationships xmlns="{PKG}"/>'}))
write("malformed-unclosed-element.xlsx", archive(parts('<row r="1"><c r="A1"><v>1</v></c>')))

# A part whose headers claim 4 GB: the sizes in the local header and the central directory.
data = bytearray(archive(parts()))
claim = 0xF0000000
name = b"xl/worksheets/sheet1.xml"
for signature, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
    at = 0
    while True:
        at = data.find(signature, at)
        if at < 0:
            break
        name_at = at + (30 if signature == b"PK\x03\x04" else 46)
        if data[name_at:name_at + len(name)] == name:
            struct.pack_into("<I", data, at + offset, claim)
        at += 4
write("malformed-claims-4gb.xlsx", bytes(data))

# Stored (not deflated) copies: the fuzzer's changes then reach the XML itself, which is read
# before the part's CRC is checked at its end.
with zipfile.ZipFile(os.path.join(HERE, "valid-libxlsxwriter.xlsx")) as source:
    items = {info.filename: source.read(info.filename) for info in source.infolist()}
write("valid-libxlsxwriter-stored.xlsx", archive(items, zipfile.ZIP_STORED))
write("valid-shared-formula-stored.xlsx", archive(parts(
    '<row r="1" hidden="1" outlineLevel="2"><c r="A1" t="str"><v>text</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>'
    '<row r="2"><c r="A2" t="b"><v>1</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c><c r="C2" t="e"><v>#N/A</v></c></row>'),
    zipfile.ZIP_STORED))
