"""trasa.html: the page with everything it needs within, to play from a file on disk.
usage: single_page.py INDEX_HTML PAGE_JS PROGRAM_JS DATA_FILE ICON_PNG OUTPUT"""
import base64
import sys

index, page, program, data, icon, output = sys.argv[1:]


def text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def b64(path):
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode("ascii")


html = text(index)
# Within one file nothing at all is fetched.
html = html.replace(
    "default-src 'none'; script-src 'self' blob: 'wasm-unsafe-eval'; connect-src 'self'; "
    "img-src 'self'; style-src 'unsafe-inline'",
    "default-src 'none'; script-src 'unsafe-inline' blob: 'wasm-unsafe-eval'; img-src data:; "
    "style-src 'unsafe-inline'")
html = html.replace('href="icon.png"', f'href="data:image/png;base64,{b64(icon)}"')
scripts = ('<script>window.trasa_data = "' + b64(data) + '";</script>\n'
           "<script>" + text(program).replace("</script", "<\\/script") + "</script>\n"
           "<script>" + text(page).replace("</script", "<\\/script") + "</script>")
html = html.replace('<script src="trasa.js"></script>\n<script src="page.js"></script>', scripts)
if 'src="' in html or "trasa_data" not in html:
    sys.exit("single_page.py: the page's scripts were not where expected")
with open(output, "w", encoding="utf-8") as f:
    f.write(html)
