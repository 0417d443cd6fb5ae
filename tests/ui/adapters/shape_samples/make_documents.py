# SPDX-License-Identifier: MIT
# The samples that python3 writes: text in several encodings, a PDF and
# office documents (zip files laid out as their programs write them).
import random
import zipfile

random.seed(20)
phrases = [
    "今日は朝から晴れていました。", "東京駅から新幹線で京都へ向かいました。",
    "旅館の夕食はとてもおいしかったです。", "写真をたくさん撮りました。",
    "明日は金閣寺と清水寺を見に行く予定です。", "お土産に八ツ橋を買いました。",
    "電車は少し遅れましたが、問題はありませんでした。", "天気予報によると、週末は雨だそうです。",
    "合計金額は 12,800 円でした。", "集合時間は午前 9 時 30 分です。",
]

def japanese_text(lines, newline):
    return newline.join("".join(random.choice(phrases) for _ in range(random.randint(1, 4)))
                        for _ in range(lines)) + newline

def ascii_text(lines):
    words = "the restore tool reads every block of the file and writes a copy beside it".split()
    return "\n".join(" ".join(random.choice(words) for _ in range(random.randint(4, 12)))
                     for _ in range(lines)) + "\n"

open("letter.txt", "w", encoding="utf-8", newline="").write(japanese_text(60, "\n"))
open("letter_sjis.txt", "w", encoding="cp932", newline="").write(japanese_text(60, "\r\n"))
# Longer than the check's block, which then ends inside a character.
open("diary.txt", "w", encoding="utf-8", newline="").write(japanese_text(3000, "\n"))
open("diary_sjis.txt", "w", encoding="cp932", newline="").write(japanese_text(3000, "\r\n"))
open("memo_sjis.txt", "w", encoding="cp932", newline="").write(japanese_text(6, "\r\n"))
open("memo.txt", "w", encoding="utf-8", newline="").write(japanese_text(5, "\n"))
open("letter_utf16.txt", "wb").write("\ufeff".encode("utf-16-le") + japanese_text(30, "\r\n").encode("utf-16-le"))
open("english.txt", "w", encoding="ascii", newline="").write(ascii_text(80))
open("notes.md", "w", encoding="utf-8").write("# 旅行のメモ\n\n" + "".join("- " + random.choice(phrases) + "\n" for _ in range(40)))
open("table.csv", "w", encoding="utf-8", newline="").write(
    "名前,町,金額\r\n" + "".join(f"{random.choice(['佐藤','鈴木','高橋','田中'])},{random.choice(['東京','大阪','京都'])},{random.randint(100, 99999)}\r\n" for _ in range(200)))
open("script.py", "w", encoding="utf-8").write(
    "".join(f"def step_{i}(value):\n    \"\"\"{random.choice(phrases)}\"\"\"\n    return value * {i} + {random.randint(1, 99)}\n\n" for i in range(40)))
open("page.html", "w", encoding="utf-8").write(
    "<!DOCTYPE html>\n<html lang=\"ja\">\n<head><meta charset=\"utf-8\"><title>旅行</title></head>\n<body>\n"
    + "".join(f"<p>{random.choice(phrases)}</p>\n" for _ in range(60)) + "</body>\n</html>\n")

# A one-page PDF with a few lines of text.
stream = b"BT /F1 18 Tf 72 720 Td (Travel notes 2026) Tj ET\n" * 20
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
pdf = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open("report.pdf", "wb").write(pdf)

content_types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/{part}" ContentType="{type}"/></Types>')
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="{part}"/>'
    '</Relationships>')

def office(name, part, type_, body):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types.format(part=part, type=type_))
        z.writestr("_rels/.rels", rels.format(part=part))
        z.writestr(part, body)

office("letter.docx", "word/document.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
       '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
       + "".join(f"<w:p><w:r><w:t>{random.choice(phrases)}</w:t></w:r></w:p>" for _ in range(50)) + "</w:body></w:document>")
office("budget.xlsx", "xl/workbook.xml",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
       '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>')

with zipfile.ZipFile("letter.odt", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
    z.writestr("content.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"><office:body><office:text>'
               + "".join(f"<text:p>{random.choice(phrases)}</text:p>" for _ in range(50)) + "</office:text></office:body></office:document-content>", zipfile.ZIP_DEFLATED)
    z.writestr("META-INF/manifest.xml", '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>', zipfile.ZIP_DEFLATED)

# Texts as people have them, each of which once drew the question with the
# right answers: a DOS text closed by 0x1A, a log with terminal colours,
# EUC-JP, ISO-2022-JP, Latin-1, a NUL in the middle, UTF-16 without a byte
# order mark.
open("dos.txt", "wb").write(japanese_text(20, "\r\n").encode("cp932") + b"\x1a")
open("build.log", "wb").write("".join(
    f"\x1b[1;32m[{i:3d}%]\x1b[0m Building CXX object step_{i}.o \x1b[33mwarning:\x1b[0m {random.choice(phrases)}\n"
    for i in range(100)).encode("utf-8"))
open("letter_eucjp.txt", "wb").write(japanese_text(40, "\n").encode("euc_jp"))
open("letter_jis.txt", "wb").write(japanese_text(40, "\n").encode("iso2022_jp"))
french = ["Le café était fermé à côté de l'église.", "Noël approche, déjà la neige tombe.",
          "Où est la clé ? Ça dépend.", "Größere Straßen führen über die Brücke."]
open("french.txt", "wb").write("\n".join(random.choice(french) for _ in range(80)).encode("latin-1") + b"\n")
open("with_nul.txt", "wb").write(japanese_text(10, "\n").encode("utf-8") + b"\0" + japanese_text(10, "\n").encode("utf-8"))
open("letter_utf16le.txt", "wb").write(japanese_text(30, "\r\n").encode("utf-16-le"))
open("letter_utf16be.txt", "wb").write("\ufeff".encode("utf-16-be") + japanese_text(30, "\n").encode("utf-16-be"))

# PostScript with binary data in it, as printer drivers write it.
open("print.ps", "wb").write(b"%!PS-Adobe-3.0\n%%Pages: 1\n%%BeginBinary: 256\n" + bytes(range(256)) +
                             b"\n%%EndBinary\nshowpage\n%%EOF\n")

import wave
with wave.open("sound.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(b"".join(int(8000 * random.random()).to_bytes(2, "little", signed=True) for _ in range(8000)))

import sqlite3
import os
if os.path.exists("people.db"):
    os.remove("people.db")
db = sqlite3.connect("people.db")
db.execute("create table people(name text, town text, note text)")
db.executemany("insert into people values (?, ?, ?)",
               [(random.choice(["佐藤", "鈴木", "高橋"]), random.choice(["東京", "大阪"]), random.choice(phrases)) for _ in range(500)])
db.commit()
db.close()

def zipped(name, members, first=None):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        if first:
            z.writestr(zipfile.ZipInfo(first[0]), first[1])
        for member, body in members:
            z.writestr(member, body)

zipped("slides.pptx", [("[Content_Types].xml", content_types.format(part="ppt/presentation.xml", type="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")),
                       ("_rels/.rels", rels.format(part="ppt/presentation.xml")),
                       ("ppt/presentation.xml", "<p:presentation/>" + "".join(random.choice(phrases) for _ in range(200)))])
zipped("sheet.ods", [("content.xml", "<office:document-content>" + "".join(random.choice(phrases) for _ in range(200)) + "</office:document-content>")],
       first=("mimetype", "application/vnd.oasis.opendocument.spreadsheet"))
zipped("book.epub", [("META-INF/container.xml", "<container/>"), ("text.xhtml", "".join(random.choice(phrases) for _ in range(300)))],
       first=("mimetype", "application/epub+zip"))
zipped("tool.jar", [("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"), ("Main.class", bytes(random.randrange(256) for _ in range(3000)))])
