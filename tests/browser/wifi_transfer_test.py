#!/usr/bin/env python3
"""The wifi transfer pages in a real headless browser.

Runs `orvia library wifi` (books, then fonts) on 127.0.0.1 with a scratch
container and drives chromium through WebDriver: the page lists the folder,
names holding quotes and markup show as text and run nothing, a file is
uploaded through the form and waited for, downloaded (same bytes) and
deleted through the page; a file of another type is refused and the page
says so. Exit 0 passes, 1 fails, 77 skips (no chromium, chromedriver or
selenium on this machine).
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)

# Names that must show as text: quotes, and markup that would run if it
# were inserted as HTML.
TRAPS = ["it's \"quoted\"", "<img src=x onerror=window.pwned=1>"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def start_transfer(orvia, home, fonts):
    command = [orvia, "library", "--home", home, "wifi", "--bind", "127.0.0.1", "--port", "0", "--for", "120"]
    if fonts:
        command.insert(command.index("--bind"), "--fonts")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    url = process.stdout.readline().strip()
    if not url.startswith("http://127.0.0.1:"):
        process.kill()
        raise Failure("the transfer did not start: %r %s" % (url, process.stderr.read()))
    return process, url


def stop_transfer(process):
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    check(process.returncode == 0, "orvia library wifi ended with %s: %s" % (process.returncode, err))
    return out.splitlines()


def browser(downloads, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--user-data-dir=" + profile):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


def rows(driver):
    # Read in one step: the page rebuilds its rows after each action.
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#files tbody tr'), r => r.getAttribute('data-name'));")


def wait(driver, condition, what, seconds=20):
    try:
        WebDriverWait(driver, seconds, poll_frequency=0.1).until(lambda d: condition())
    except TimeoutException:
        raise Failure("waited in vain for " + what)


def row_of(driver, name):
    row = driver.execute_script(
        "return Array.from(document.querySelectorAll('#files tbody tr'))"
        ".find(r => r.getAttribute('data-name') === arguments[0]) || null;", name)
    check(row is not None, "no row for " + name)
    return row


def upload(driver, path):
    driver.find_element(By.ID, "newfile").send_keys(path)
    driver.find_element(By.ID, "send").click()


def run_screen(orvia, scratch, fonts):
    kind = "fonts" if fonts else "books"
    home = os.path.join(scratch, kind + "-home")
    folder = os.path.join(home, "Documents", "Resources", "Fonts") if fonts else os.path.join(home, "Documents")
    os.makedirs(folder)
    extension = ".ttf" if fonts else ".txt"
    for trap in TRAPS:
        with open(os.path.join(folder, trap + extension), "wb") as f:
            f.write(b"trap")
    sources = os.path.join(scratch, kind + "-sources")
    downloads = os.path.join(scratch, kind + "-downloads")
    os.makedirs(sources)
    os.makedirs(downloads)
    name = "Sample Upload" + extension
    payload = bytes((i * 37 + 11) % 256 for i in range(300000))
    if not fonts:
        payload = b"A small book.\n" * 20000
    source = os.path.join(sources, name)
    with open(source, "wb") as f:
        f.write(payload)
    refused = os.path.join(sources, "archive.zip" if not fonts else "book.epub")
    with open(refused, "wb") as f:
        f.write(b"PK\x03\x04 not taken here")

    process, url = start_transfer(orvia, home, fonts)
    driver = None
    try:
        driver = browser(downloads, os.path.join(scratch, kind + "-profile"))
        driver.get(url + "/")
        # The library puts its help book into Documents on its first start.
        traps = [t + extension for t in TRAPS]
        wait(driver, lambda: set(traps) <= set(rows(driver)), "the listed files")
        shown = [link.text for link in driver.find_elements(By.CSS_SELECTOR, "#files a.download")]
        check(set(traps) <= set(shown), "names shown as text: %r" % shown)
        check(driver.find_elements(By.CSS_SELECTOR, "#files img") == [], "markup of a name became an element")
        check(driver.execute_script("return typeof window.pwned") == "undefined", "a name ran script")
        try:
            driver.switch_to.alert
            raise Failure("an alert opened")
        except NoAlertPresentException:
            pass

        upload(driver, source)
        wait(driver, lambda: name in rows(driver), "the uploaded file in the list")
        with open(os.path.join(folder, name), "rb") as f:
            check(f.read() == payload, "the uploaded file differs from the source")

        upload(driver, refused)
        message = driver.find_element(By.ID, "message")
        wait(driver, lambda: message.text.startswith("Not uploaded"), "the refusal shown")
        check(os.path.basename(refused) not in rows(driver), "a refused file is listed")
        check(not os.path.exists(os.path.join(folder, os.path.basename(refused))), "a refused file was stored")

        row_of(driver, name).find_element(By.CSS_SELECTOR, "a.download").click()
        saved = os.path.join(downloads, name)
        wait(driver, lambda: os.path.exists(saved) and open(saved, "rb").read() == payload, "the download")

        row_of(driver, name).find_element(By.CSS_SELECTOR, "button.delete").click()
        wait(driver, lambda: name not in rows(driver), "the deleted file gone from the list")
        check(not os.path.exists(os.path.join(folder, name)), "the deleted file is still there")
        check(driver.execute_script("return typeof window.pwned") == "undefined", "a name ran script")
    finally:
        if driver:
            driver.quit()
        lines = stop_transfer(process) if process.poll() is None else []
    for expected in ("Uploading: " + name, "Uploaded: " + name, "Deleted: " + name):
        check(expected in lines, "%r missing from %r" % (expected, lines))
    check(any(line.startswith("Refused: " + os.path.basename(refused) + ": ") for line in lines),
          "no refusal line in %r" % lines)
    print("%s: listed, uploaded, refused, downloaded and deleted through the page" % kind)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvia", required=True)
    args = parser.parse_args()
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("skipped: chromium or chromedriver is not installed")
        return SKIP
    scratch = tempfile.mkdtemp(prefix="orvia-browser-")
    try:
        run_screen(args.orvia, scratch, fonts=False)
        run_screen(args.orvia, scratch, fonts=True)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
