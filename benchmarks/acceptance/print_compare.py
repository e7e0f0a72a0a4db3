#!/usr/bin/env python3
"""Prints the same documents with dvapp's pager and with headless Chromium
(--print-to-pdf, a test-only peer) and tells, per document and program:
the pages, how many forced breaks start a page of their own, the table
heads and feet repeated on the pages their table spans, the rows and the
body words printed (so that no row or line is lost at a break), the
pictures and the links of the PDF (a URL on a page), and how many pages
hold the same paragraphs, rows and headings as the other program's page
of that number. The documents are written into a scratch folder:

  article   ten sections (a heading each, every one after the first with
            page-break-before: always), two pictures, a table of 40 rows
            with a head across a break, a block with page-break-inside:
            avoid and one with page-break-after: always, four links
  invoice   a 50-row invoice: a head, a foot, rows of two lines
  showcase  samples/showcase/index.htm with its pictures
  long500   500 sections, each a forced break and four paragraphs
  long1000  1,000 of them

dvapp runs as tests/host/dvapp_print_host (the pager's test printer, A4 at
300 dpi, writing PDFs) under the printing back end on a private Xvfb; the
page prints on paginationend. Both read the PDFs with poppler-utils.

  print_compare.py [--build build/ci] [--display :362] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOREM = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
         "et dolore magna aliqua.")


def article():
    s = ["<html><head><title>An article</title><style>@page { size: A4; margin: 2cm }",
         "body { font-family: 'DejaVu Serif'; font-size: 15px; line-height: 23px }",
         "h2 { page-break-before: always } td, th { border: 1px solid #444; padding: 4px }",
         "</style></head><body><h1>Section 1</h1>",
         "<p>See <a href='https://example.com/one'>the first source</a> and ",
         "<a href='mailto:editor@example.com'>write to the editor</a>.</p>",
         "<img src='images/sunset.jpg' style='width:320px'>"]
    for i in range(1, 11):
        if i > 1:
            s.append("<h2>Section %d</h2>" % i)
        paragraphs = 6 if i != 5 else 3
        for k in range(paragraphs):
            s.append("<p>Body%dx%d %s %s</p>" % (i, k, LOREM, LOREM))
        if i == 3:
            s.append("<div style='page-break-inside: avoid; border: 1px solid'>%s</div>" %
                     "".join("<p>Kept%d %s</p>" % (k, LOREM) for k in range(8)))
        if i == 5:
            s.append("<table><thead><tr><th>Headword</th><th>Amount</th></tr></thead><tbody>")
            s += ["<tr><td>Row%d</td><td>%d.00</td></tr>" % (r, r * 7) for r in range(1, 41)]
            s.append("</tbody></table>")
        if i == 6:
            s.append("<img src='images/badge.png'><p><a href='https://example.com/six'>A link</a></p>")
        if i == 8:
            s.append("<div style='page-break-after: always'>Afterbreak block.</div><p>Follows the break.</p>")
        if i == 9:
            s.append("<p><a href='http://example.org/nine'>The ninth link</a></p>")
    return "\n".join(s) + "</body></html>"


def invoice():
    s = ["<html><head><title>Invoice</title><style>@page { size: A4; margin: 2cm }",
         "body { font-family: 'DejaVu Sans'; font-size: 13px } table { border-collapse: collapse; width: 100% }",
         "td, th { border: 1px solid #666; padding: 6px }</style></head><body>",
         "<h1>Invoice 2027-001</h1><p>Billed to <a href='mailto:buyer@example.com'>the buyer</a>.</p>",
         "<table><thead><tr><th>Headword</th><th>Qty</th><th>Price</th></tr></thead>",
         "<tfoot><tr><td>Footword</td><td></td><td>1234.00</td></tr></tfoot><tbody>"]
    s += ["<tr><td>Row%d<br>second line of the item</td><td>%d</td><td>%d.50</td></tr>" % (r, r % 7 + 1, r * 3)
          for r in range(1, 51)]
    return "\n".join(s) + "</tbody></table><p>Thank you.</p></body></html>"


def long_document(n):
    s = ["<html><head><title>%d sections</title><style>@page { size: A4 }" % n,
         "h2 { page-break-before: always }</style></head><body>"]
    for i in range(1, n + 1):
        s.append("<h2>Section %d</h2>" % i if i > 1 else "<h1>Section 1</h1>")
        s += ["<p>%s</p>" % LOREM for _ in range(4)]
    return "\n".join(s) + "</body></html>"


HOST = """<html window-width=700 window-height=500><body>
<frame type=pager id=pg src='%s' style='width:600px; height:400px'></frame>
<script>
const pg = document.getElementById('pg');
pg.addEventListener('paginationend', evt => {
  if (evt.reason > 0) console.log('printed=' + pg.pager.print([]) + ' pages=' + pg.pager.pages);
});
</script></body></html>"""


def run_engine(host_prog, display, folder, name):
    pdf = os.path.join(folder, name + "-engine.pdf")
    page = os.path.join(folder, name + "-host.htm")
    with open(page, "w") as f:
        f.write(HOST % (name + ".htm"))
    env = dict(os.environ, DISPLAY=display)
    log = open(os.path.join(folder, name + "-engine.log"), "w+")
    proc = subprocess.Popen([host_prog, "Test printer|iso_a4_210x297mm|300|" + pdf, "dravin-gfx=d2d", page],
                            stdout=log, stderr=subprocess.STDOUT, env=env)
    start = time.time()
    done = False
    while time.time() - start < 300 and proc.poll() is None:
        log.seek(0)
        if "printed=" in log.read():
            done = True
            break
        time.sleep(0.2)
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return pdf if done and os.path.exists(pdf) else None


def run_peer(chromium, folder, name):
    pdf = os.path.join(folder, name + "-peer.pdf")
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--print-to-pdf=" + pdf,
                    "file://" + os.path.join(folder, name + ".htm")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return pdf if os.path.exists(pdf) else None


def output(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def measure(pdf):
    pages = int(re.search(r"Pages:\s+(\d+)", output(["pdfinfo", pdf])).group(1))
    text = output(["pdftotext", "-layout", pdf, "-"]).split("\f")[:pages]
    on = {}
    for k, t in enumerate(text, 1):
        for m in re.finditer(r"\bSection (\d+)\b", t):
            on.setdefault(int(m.group(1)), k)
    sections = sorted(on)
    own = sum(1 for i, n in enumerate(sections) if i == 0 or on[n] != on[sections[i - 1]])
    table_pages = [k for k, t in enumerate(text, 1) if re.search(r"\bRow\d+\b", t)]
    heads = sum(1 for k in table_pages if "Headword" in text[k - 1])
    feet = sum(1 for k in table_pages if "Footword" in text[k - 1])
    footed = any("Footword" in t for t in text)
    words = sum(len(re.findall(r"\bLorem\b", t)) for t in text)
    rows = len(set(re.findall(r"\bRow(\d+)\b", "".join(text))))
    pictures = sum(1 for line in output(["pdfimages", "-list", pdf]).splitlines()[2:]
                   if len(line.split()) > 2 and line.split()[2] == "image")
    # A link is a URL on a page, however many words or annotations it has.
    links, page = set(), 0
    for line in output(["pdftohtml", "-xml", "-i", "-stdout", pdf]).splitlines():
        m = re.search(r"<page number=\"(\d+)\"", line)
        if m:
            page = int(m.group(1))
        for href in re.findall(r"<a href=\"((?:https?|mailto):[^\"]*)\"", line):
            links.add((page, href))
    links = len(links)
    marks = [frozenset(re.findall(r"\b(?:Body\d+x\d+|Kept\d+|Row\d+|Section \d+|Afterbreak|Follows)\b", t))
             for t in text]
    return {"marks": marks, "pages": pages, "breaks": "%d/%d" % (own, len(sections)) if sections else "-",
            "heads": "%d/%d" % (heads, len(table_pages)) if table_pages else "-",
            "feet": "%d/%d" % (feet, len(table_pages)) if footed else "-",
            "rows": rows or "-", "lorem": words, "pictures": pictures, "links": links}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "ci"))
    ap.add_argument("--display", default=":362")
    ap.add_argument("--keep")
    a = ap.parse_args()
    host_prog = os.path.join(a.build, "tests", "host", "dvapp_print_host")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not os.path.exists(host_prog):
        sys.exit("no %s: build the target dvapp_print_host" % host_prog)
    folder = a.keep or tempfile.mkdtemp(prefix="print_compare_")
    os.makedirs(folder, exist_ok=True)
    shutil.copytree(os.path.join(ROOT, "samples", "showcase", "images"), os.path.join(folder, "images"),
                    dirs_exist_ok=True)
    docs = {"article": article(), "invoice": invoice(), "long500": long_document(500),
            "long1000": long_document(1000)}
    with open(os.path.join(ROOT, "samples", "showcase", "index.htm")) as f:
        docs["showcase"] = f.read()
    for name, text in docs.items():
        with open(os.path.join(folder, name + ".htm"), "w") as f:
            f.write(text)
    xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "1024x768x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        cols = ["pages", "breaks", "heads", "feet", "rows", "lorem", "pictures", "links", "same"]
        print("| document | program | " + " | ".join(cols) + " |")
        print("|---|---|" + "---|" * len(cols))
        for name in ["article", "invoice", "showcase", "long500", "long1000"]:
            got = {}
            for program, pdf in (("engine", run_engine(host_prog, a.display, folder, name)),
                                 ("Chromium", run_peer(chromium, folder, name) if chromium else None)):
                if pdf:
                    got[program] = measure(pdf)
            # "same": the pages whose body text is the other program's page's
            # of the same number (the breaks fall alike).
            if len(got) == 2:
                e, c = got["engine"]["marks"], got["Chromium"]["marks"]
                same = sum(1 for k in range(min(len(e), len(c))) if e[k] == c[k])
                for m in got.values():
                    m["same"] = "%d/%d" % (same, max(len(e), len(c)))
            for program in ("engine", "Chromium"):
                if program not in got:
                    print("| %s | %s | not printed |" % (name, program))
                    continue
                m = got[program]
                print("| %s | %s | " % (name, program) + " | ".join(str(m.get(c, "-")) for c in cols) + " |")
                sys.stdout.flush()
    finally:
        xvfb.terminate()
        xvfb.wait()
        if not a.keep:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
