// The demo site in headless Chromium (Debian's, driven by playwright-core): the document
// page opens a document and shows it, checks it out and in; the test page goes question by
// question to the result. Screenshots of both pages go to the output folder.
//
//   node site_test.mjs http://127.0.0.1:PORT/ OUT_DIR
import { chromium } from "playwright-core";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

const [base, outDir] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(outDir, "profile-"));

// A fresh profile each run (playwright passes it as --user-data-dir).
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

// Waits until the page's status line matches; fails with the line it shows otherwise.
async function expectStatus(page, pattern) {
  try {
    await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("status").textContent),
                               pattern.source, { timeout: 15000 });
  } catch {
    assert.fail(`status "${await page.locator("#status").textContent()}" does not match ${pattern}`);
  }
}

async function documentPage(page) {
  await page.goto(new URL("index.html", base).href);
  await page.getByRole("button", { name: "Quality handbook" }).waitFor();
  assert.equal(await page.locator("#actions").isVisible(), false, "no actions before a document is chosen");
  await page.getByRole("button", { name: "Quality handbook" }).click();
  await page.getByRole("button", { name: "View current" }).click();
  await expectStatus(page, /^GetDoc: \/.*Quality_handbook.*\.txt$/);
  const frame = page.frameLocator("#viewer");
  await frame.locator("body").waitFor();
  assert.match(await frame.locator("body").textContent(), /Quality handbook/, "the document shows in the page");

  // A member not built yet is shown as such; once built it answers.
  await page.getByRole("button", { name: "Functions" }).click();
  await expectStatus(page, /^docFunctions: (not built yet|the function list below)$/);
  await page.getByRole("button", { name: "Approve" }).click();
  await expectStatus(page, /^docApprove(: | failed: )/);

  await page.getByRole("button", { name: "Check out" }).click();
  await expectStatus(page, /^checked out to \/.*\[20150201000000001\]/);
  await page.getByRole("button", { name: "Check in" }).click();
  await expectStatus(page, /^checked in, with the comment stored$/);

  await page.getByRole("button", { name: "View current" }).click();
  await page.frameLocator("#viewer").locator("body").waitFor();
  await page.screenshot({ path: path.join(outDir, "document-page.png"), fullPage: true });
}

async function testPage(page) {
  await page.goto(new URL("test.html", base).href);
  let questions = 0;
  while (!(await page.locator("#result").isVisible())) {
    await page.locator("#question-form:not([hidden]), #result:not([hidden])").first().waitFor();
    if (await page.locator("#result").isVisible()) break;
    const title = await page.locator("#test-title").textContent();
    await page.locator("#question-form input").first().check();
    await page.getByRole("button", { name: "Save and go on" }).click();
    await page.waitForFunction((before) =>
        document.getElementById("test-title").textContent !== before ||
        !document.getElementById("result").hidden, title);
    assert.ok(++questions <= 10, "the run ends after its questions");
  }
  const result = await page.locator("#result-text").textContent();
  assert.match(result, /^(Bestanden|Nicht bestanden): \d+ of 10 correct/);
  assert.ok(questions > 0, "the run went through its open questions");
  await page.screenshot({ path: path.join(outDir, "test-page.png"), fullPage: true });
  console.log(`test page: ${questions} questions answered, result "${result}"`);
}

try {
  const page = browser.pages()[0] || await browser.newPage();
  const failures = [];
  page.on("pageerror", (error) => failures.push(error.message));
  await documentPage(page);
  await testPage(page);
  assert.deepEqual(failures, [], "no script errors in the pages");
  console.log("browser test passed; screenshots in " + outDir);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
