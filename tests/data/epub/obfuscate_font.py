#!/usr/bin/env python3
"""Obfuscates a font file as an EPUB's META-INF/encryption.xml can name it.

usage: obfuscate_font.py idpf|legacy IDENTIFIER FONT OUT

idpf:   the first 1,040 bytes XORed with the SHA-1 digest of the identifier
        with its white space (space, tab, CR, LF) removed, as UTF-8.
legacy: the first 1,024 bytes XORed with the 16 bytes of the identifier's
        UUID ("urn:uuid:" and dashes taken off).
"""
import hashlib
import sys


def key_of(method, identifier):
    if method == "idpf":
        text = "".join(c for c in identifier if c not in " \t\r\n")
        return hashlib.sha1(text.encode("utf-8")).digest(), 1040
    if method == "legacy":
        text = identifier.strip()
        if text.startswith("urn:uuid:"):
            text = text[len("urn:uuid:"):]
        return bytes.fromhex(text.replace("-", "")), 1024
    raise SystemExit("unknown method " + method)


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    method, identifier, source, target = sys.argv[1:]
    key, count = key_of(method, identifier)
    data = bytearray(open(source, "rb").read())
    for i in range(min(count, len(data))):
        data[i] ^= key[i % len(key)]
    open(target, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
