#!/usr/bin/env python3
"""Measures how much of its own area each fuzz target reaches in a run.

    scripts/fuzz-coverage.py [--build fuzz-build] [--seconds 60] [--jobs 2]
                             [--out FILE] [target...]

Runs every target of a libFuzzer build (make fuzz-configure, then the
orvia_fuzzers target) for the given seconds from its committed seeds, in a
fresh working corpus, with -print_coverage=1, and sums the edges libFuzzer
reports for the functions of the target's area (AREAS below: the source
files or folders of the parser the target is for). Prints one Markdown row
per target: `name | area | edges covered/total | percent | runs`. The
figure counts the area's code linked into the target; code of the area the
target cannot reach at all is not linked and not counted.

The coverage table of docs/fuzzing.md is made from this output."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# The area of each target: path prefixes relative to the source root.
AREAS = {
    "ascii85": ["Engine/Filter/Ascii85Codec."],
    "asciihex": ["Engine/Filter/AsciiHexCodec."],
    "bitmap_transform": ["Engine/PDF/Image/BitmapTransform"],
    "bracket_list": ["Engine/Base/BracketList."],
    "charset": ["Engine/Base/Charset."],
    "color_value": ["Engine/Base/ColorValue."],
    "css": ["Engine/EPUB/Style/Css"],
    "dct": ["Engine/Filter/DctCodec."],
    "deflate_stream": ["Engine/Base/Stream/DeflateStream."],
    "efc_index": ["Engine/Base/EFCIndexFile."],
    "embedded_font": ["Engine/Render/Font/"],
    "epub_book": ["Engine/EPUB/"],
    "epub_chapter": ["Engine/EPUB/Chapter/", "Engine/EPUB/Style/", "Engine/EPUB/XmlPart."],
    "epub_layout": ["Engine/EPUB/Layout/"],
    "epub_package": ["Engine/EPUB/Package", "Engine/EPUB/OpfReader.", "Engine/EPUB/NcxReader.",
                     "Engine/EPUB/ContainerReader.", "Engine/EPUB/EncryptionReader.", "Engine/EPUB/Outline."],
    "fax": ["Engine/Filter/FaxCodec.", "Engine/Filter/FaxTables."],
    "flate": ["Engine/Filter/FlateCodec."],
    "flate_predictor": ["Engine/Filter/FlateCodec.", "Engine/Filter/Predictor."],
    "gsub": ["Engine/Render/Font/GsubTable."],
    "http_request": ["Platform/Net/HttpRequestParser."],
    "hyphen": ["Engine/Layout/Text/Hyphenator."],
    "ifc_block": ["Engine/Base/IFCBlockFile."],
    "image_bmp": ["Engine/Render/Image/BMPImageDecoder.", "Engine/Render/Image/DIB"],
    "image_gif": ["Engine/Render/Image/GIFImageDecoder."],
    "image_jpeg": ["Engine/Render/Image/JPEGImageDecoder."],
    "image_png": ["Engine/Render/Image/PNGImageDecoder."],
    "image_tiff": ["Engine/Render/Image/TIFFImageDecoder."],
    "jbig2": ["Engine/Filter/Jbig2Codec."],
    "jpx": ["Engine/Filter/JpxCodec."],
    "kit_txt_catalog": ["Classes/Kit/Engines/TXT/TXTCatalog."],
    "kit_txt_file": ["Classes/Kit/Engines/TXT/"],
    "language_data": ["Engine/Layout/Text/GuessLanguage."],
    "lzw": ["Engine/Filter/LzwCodec."],
    "lzw_predictor": ["Engine/Filter/LzwCodec.", "Engine/Filter/Predictor."],
    "number_text": ["Engine/Base/GeometryText.", "Engine/Base/NumberFormat.", "Engine/Base/NumberParse.",
                    "Engine/Base/TimeText."],
    "part_cipher": ["Engine/Base/Crypto/AesCtrCipher.", "Engine/Base/Stream/StreamDecorator."],
    "pdf_annot_edit": ["Engine/PDF/Annot/"],
    "pdf_annotations": ["Engine/PDF/Annot/"],
    "pdf_byte_stream": ["Engine/PDF/Parser/FileStream.", "Engine/PDF/Parser/InlineImageStream."],
    "pdf_cmap": ["Engine/PDF/Font/CMap."],
    "pdf_colorspace": ["Engine/PDF/Graphics/ColorSpace", "Engine/PDF/Graphics/CIEColorSpace.",
                       "Engine/PDF/Graphics/DeviceColorSpace.", "Engine/PDF/Graphics/SpecialColorSpace."],
    "pdf_content": ["Engine/PDF/Content/"],
    "pdf_document": ["Engine/PDF/Document/"],
    "pdf_file": ["Engine/PDF/Parser/", "Engine/PDF/Object/"],
    "pdf_filter_chain": ["Engine/PDF/Filter/"],
    "pdf_font": ["Engine/PDF/Font/"],
    "pdf_function": ["Engine/PDF/Graphics/Function", "Engine/PDF/Graphics/SampledFunction.",
                     "Engine/PDF/Graphics/ExponentialFunction.", "Engine/PDF/Graphics/StitchingFunction.",
                     "Engine/PDF/Graphics/PostScriptFunction."],
    "pdf_image": ["Engine/PDF/Image/"],
    "pdf_lexer": ["Engine/PDF/Parser/Lexer."],
    "pdf_navigation": ["Engine/PDF/Action/", "Engine/PDF/Document/Outline."],
    "pdf_object": ["Engine/PDF/Parser/ObjectParser."],
    "pdf_path": ["Engine/PDF/Graphics/Path.", "Engine/PDF/Graphics/Clip"],
    "pdf_render": ["Engine/PDF/Render/"],
    "pdf_security": ["Engine/PDF/Security/"],
    "pdf_shading": ["Engine/PDF/Graphics/Shading"],
    "pdf_text": ["Engine/PDF/Text/"],
    "pdf_text_string": ["Engine/PDF/Core/TextString.", "Engine/PDF/Core/CIDToUnicode."],
    "pdf_tounicode": ["Engine/PDF/Font/UnicodeTable."],
    "plist": ["Platform/Foundation/PlistCodec."],
    "reading_data": ["Classes/Annotation/AnnotationParser."],
    "runlength": ["Engine/Filter/RunLengthCodec."],
    "subset": ["Engine/Render/Subset/"],
    "sxc_decode": ["Engine/VELM/SXC/SXCDecoder.", "Engine/VELM/SXC/SXCByte"],
    "sxc_encode": ["Engine/VELM/SXC/SXCEncoder.", "Engine/VELM/SXC/SXCXmlReader."],
    "sxc_schema": ["Engine/VELM/SXC/SXCSchema."],
    "sxc_stream": ["Engine/VELM/SXC/SXCStream.", "Engine/VELM/SXC/SXCZStream."],
    "txt_render": ["Classes/Kit/Engines/TXT/"],
    "velm_abbreviated_data": ["Engine/VELM/PageContent/Units/PathUnit."],
    "velm_animation": ["Engine/VELM/Interactive/Animation", "Engine/VELM/Interactive/Animator",
                       "Engine/VELM/Interactive/MotionAnimator."],
    "velm_bind": ["Engine/VELM/Binding/"],
    "velm_book": ["Engine/VELM/Document/"],
    "velm_font_data": ["Engine/VELM/PageContent/Fonts/"],
    "velm_forms": ["Engine/VELM/Interactive/Form", "Engine/VELM/Interactive/Control"],
    "velm_function": ["Engine/VELM/PageContent/Expressions/"],
    "velm_page_draw": ["Engine/VELM/PageContent/"],
    "velm_part": ["Engine/VELM/Binding/", "Engine/VELM/Schemas/"],
    "velm_reflow": ["Engine/VELM/Structure/Reflow"],
    "velm_reflow_items": ["Engine/VELM/Structure/HtmlItem", "Engine/VELM/Structure/LayoutContext.",
                          "Engine/VELM/Structure/PieceStyle."],
    "velm_security": ["Engine/VELM/Security/"],
    "velm_story": ["Engine/VELM/Structure/Story", "Engine/VELM/Structure/StructureDoc"],
    "velm_text_unit": ["Engine/VELM/PageContent/Units/TextUnit"],
    "vpk_package": ["Engine/VELM/Package/"],
    "xml_document": ["Engine/Base/XmlEventReader."],
    "xml_dom": ["Engine/VELM/XML/"],
    "xml_events": ["Platform/Net/XmlEventReader."],
    "zfont_name_table": ["Classes/Settings/ZFont."],
    "zip": ["Engine/Base/Zip/"],
}

FUNC = re.compile(r"^(?:UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) .* (\S+):\d+$")
RUNS = re.compile(r"stat::number_of_executed_units:\s*(\d+)")


def source_root(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return os.path.realpath(line.split("=", 1)[1].strip())
    sys.exit(f"{build} is not a CMake build folder")


# The folders at the top of the source tree. Objects the compiler cache
# made in another checkout name their files under that checkout's path.
TOP = re.compile(r"/(Engine|Platform|Classes|tools|fuzz|tests)/")


def source_path(path, root):
    """The path relative to the source tree, whichever checkout compiled it."""
    path = os.path.normpath(path)
    if path.startswith(root + os.sep):
        return os.path.relpath(path, root)
    found = TOP.search(path)
    return path[found.start() + 1:] if found else None


def measure(build, root, top, name, seconds):
    exe = os.path.join(build, "fuzz", f"{name}_fuzzer")
    seeds = os.path.join(top, "fuzz", "corpus", name)
    with tempfile.TemporaryDirectory(prefix=f"orvia-cov-{name}-") as work:
        args = [exe, f"-max_total_time={seconds}", "-timeout=25", "-rss_limit_mb=2560", "-print_coverage=1",
                "-print_final_stats=1", "-close_fd_mask=1", f"-artifact_prefix={work}/", work]
        if os.path.isdir(seeds):
            args.append(seeds)
        env = dict(os.environ, LC_ALL="C.UTF-8",
                   ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
        run = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                             errors="replace", cwd=work)
    covered = total = 0
    prefixes = AREAS.get(name, [])
    for line in run.stderr.splitlines():
        match = FUNC.match(line)
        if not match:
            continue
        path = source_path(match.group(3), root)
        if path and any(path.startswith(p) for p in prefixes):
            covered += int(match.group(1))
            total += int(match.group(2))
    runs = RUNS.search(run.stderr)
    return name, covered, total, runs.group(1) if runs else "?", run.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="fuzz-build")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out")
    parser.add_argument("targets", nargs="*")
    args = parser.parse_args()
    top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build = os.path.realpath(args.build)
    root = source_root(build)
    targets = args.targets or sorted(AREAS)
    missing = [t for t in targets if t not in AREAS or not os.access(os.path.join(build, "fuzz", f"{t}_fuzzer"),
                                                                      os.X_OK)]
    if missing:
        sys.exit("no area or no program for: " + " ".join(missing))
    out = open(args.out, "w", encoding="utf-8") if args.out else sys.stdout
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, covered, total, runs, status in pool.map(
                lambda t: measure(build, root, top, t, args.seconds), targets):
            percent = f"{100.0 * covered / total:.0f}%" if total else "-"
            area = ", ".join(f"`{p}`" for p in AREAS[name])
            note = "" if status == 0 else f" (stopped: exit {status})"
            print(f"| `{name}` | {area} | {covered}/{total} | {percent}{note} | {runs} |", file=out, flush=True)


if __name__ == "__main__":
    main()
