"""trasa.html: the page with everything it needs within, to play from a file on disk.
usage: single_page.py INDEX_HTML PAGE_JS PROGRAM_JS DATA_FILE ICON_PNG TOUCH_ICON_PNG OUTPUT"""
import base64
import os
import re
import sys

index, page, program, data, icon, touch_icon, output = sys.argv[1:]


def text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def b64(path):
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode("ascii")


html = text(index)
# Within one file nothing at all is fetched. Its loader reads the program's own data: URL, and
# the sound's worklet is made from one: a page opened from disk has no origin of its own.
# A sum in the policy would switch 'unsafe-inline' off: the page's own policy goes whole.
html, policies = re.subn(
    r"default-src 'self'; script-src 'self' blob: 'wasm-unsafe-eval' 'sha256-[^']*'; "
    r"style-src 'unsafe-inline'",
    "default-src 'none'; script-src 'unsafe-inline' data: 'wasm-unsafe-eval'; connect-src data:; "
    "img-src data:; style-src 'unsafe-inline'", html)
if policies != 1:
    sys.exit(f"{index}: its Content-Security-Policy is not the one this script rewrites")
html = html.replace('href="icon.png"', f'href="data:image/png;base64,{b64(icon)}"')
html = html.replace(f'href="{os.path.basename(touch_icon)}"',
                    f'href="data:image/png;base64,{b64(touch_icon)}"')
# A page from disk cannot be put on a home screen: no manifest.
html = html.replace('<link rel="manifest" href="manifest.webmanifest">\n', "")
scripts = ('<script>window.trasa_data = "' + b64(data) + '";</script>\n'
           "<script>" + text(program).replace("</script", "<\\/script") + "</script>\n"
           "<script>" + text(page).replace("</script", "<\\/script") + "</script>")
html = html.replace('<script src="page.js"></script>', scripts)
if ('src="' in html or 'href="icon' in html or "manifest" in html or "trasa_data" not in html
        or "default-src 'self'" in html):
    sys.exit("single_page.py: the page's scripts and links were not where expected")
with open(output, "w", encoding="utf-8") as f:
    f.write(html)
