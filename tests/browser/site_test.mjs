// The demo site in headless Chromium (Debian's, driven by playwright-core), through the
// front server that logs people in: Anna checks the hygiene plan out and in by upload and
// uploads a new document, Ben
// (its approver 1) approves it, Carla sees no approve button and a request she forges to
// approve as Ben is refused; Anna takes the document test her demo run is assigned. Screenshots of the document list,
// a document and the test page go to the output folder.
//
//   node site_test.mjs http://127.0.0.1:PORT/ OUT_DIR USERS_FILE
import { chromium } from "playwright-core";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

const [base, outDir, usersFile] = process.argv.slice(2);
const passwords = Object.fromEntries(fs.readFileSync(usersFile, "utf8").trim().split("\n").map((l) => l.split(" ")));
const BEN = "20150101000000002";
const HYGIENE_PLAN = "Hygiene plan";

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const failures = [];

// A page logged in as `user` through the front server's basic authentication.
async function logIn(user) {
  const context = await browser.newContext({ httpCredentials: { username: user, password: passwords[user] } });
  const page = await context.newPage();
  page.on("pageerror", (error) => failures.push(user + ": " + error.message));
  await page.goto(new URL("index.html", base).href);
  await page.locator("#user").filter({ hasText: "Logged in as " + user }).waitFor();
  return page;
}

// Waits until the page's status line matches; fails with the line it shows otherwise.
async function expectStatus(page, pattern) {
  try {
    await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("status").textContent),
                               pattern.source, { timeout: 15000 });
  } catch {
    assert.fail(`status "${await page.locator("#status").textContent()}" does not match ${pattern}`);
  }
}

async function openDocument(page, name) {
  await page.locator("ul.documents button", { hasText: name }).click();
  await page.locator("#title", { hasText: name }).waitFor();
}

async function annaChecksOutAndIn() {
  const page = await logIn("anna");
  // Every document has its thumbnail or its extension in place of one; the photos a picture.
  await page.waitForFunction(() => {
    const thumbs = [...document.querySelectorAll("ul.documents .thumb")];
    return thumbs.length > 0 && thumbs.every((t) => t.tagName !== "IMG" || (t.src && t.complete && t.naturalWidth > 0));
  });
  const pictures = await page.locator("ul.documents img.thumb").count();
  assert.ok(pictures >= 2, `the photos show as thumbnails (${pictures})`);
  await page.screenshot({ path: path.join(outDir, "document-list.png"), fullPage: true });
  assert.equal(await page.locator("#actions").isVisible(), false, "no actions before a document is chosen");

  await openDocument(page, "Quality handbook");
  await page.getByRole("button", { name: "View current" }).click();
  await expectStatus(page, /^GetDoc: \/.*Quality_handbook.*\.txt$/);
  assert.match(await page.frameLocator("#viewer").locator("body").textContent(), /Quality handbook/);
  assert.ok(await page.locator("#workflow").isHidden(), "the creator of a published document has no approval step");

  await openDocument(page, HYGIENE_PLAN);
  await page.getByRole("button", { name: "Check out" }).click();
  await expectStatus(page, /^checked out to \/.*\[20150201000000006\]/);
  await page.locator("#checkin-file").setInputFiles({
    name: "my edit.txt", mimeType: "text/plain", buffer: Buffer.from("Hygiene plan\r\n\r\nWash hands before and after work.\r\n"),
  });
  await page.getByRole("button", { name: "Check in" }).click();
  await expectStatus(page, /^checked in the uploaded version, with the comment stored$/);
  await page.getByRole("button", { name: "View draft" }).click();
  await expectStatus(page, /^GetDraft: /);
  assert.match(await page.frameLocator("#viewer").locator("body").textContent(), /before and after work/);
  await page.screenshot({ path: path.join(outDir, "document.png"), fullPage: true });

  // A new document by upload joins the list.
  await page.locator("#new-file").setInputFiles({
    name: "Fire drill.txt", mimeType: "text/plain", buffer: Buffer.from("Fire drill\r\n\r\nEvery March.\r\n"),
  });
  await page.getByRole("button", { name: "Upload as a new document" }).click();
  await expectStatus(page, /^uploaded "Fire drill" as a new document$/);
  await page.locator("ul.documents button", { hasText: "Fire drill" }).waitFor();
  await page.context().close();
}

async function benApproves() {
  const page = await logIn("ben");
  await openDocument(page, HYGIENE_PLAN);
  await page.locator("#workflow:not([hidden])").waitFor();
  await page.locator("#next", { hasText: /^Your step: approver 1\. Then: extended approver/ }).waitFor();
  await page.getByRole("button", { name: "Functions" }).click();
  await expectStatus(page, /^docFunctions: the function list below$/);
  await page.getByRole("button", { name: "Approve", exact: true }).click();
  await expectStatus(page, /^docApprove: done$/);
  await page.context().close();
}

async function carlaMayNotApprove() {
  const page = await logIn("carla");
  await openDocument(page, HYGIENE_PLAN);
  await page.waitForTimeout(500);  // the workflow question is answered by now
  assert.ok(await page.locator("#workflow").isHidden(), "Carla is offered no approval");
  // Forged: Ben's id as userid, and Ben's name in the front server's header.
  const forged = await page.evaluate(async ([ben, conStr]) => {
    const response = await fetch("/invoke", {
      method: "POST", headers: { "Content-Type": "application/json", "X-Remote-User": "ben" },
      body: JSON.stringify({ progid: "Sorrel.WebUtls", steps: [
        { put: "ConStr", value: conStr }, { put: "userid", value: ben },
        { put: "DocumentID", value: "20150201000000006" }, { call: "docApprove", args: [0, 0, 0, ""] }] }),
    });
    return { status: response.status, body: await response.text() };
  }, [BEN, await page.evaluate(() => window.SORREL_CONFIG.conStr)]);
  assert.equal(forged.status, 403, forged.body);
  assert.match(forged.body, /caller is carla/);
  return page;
}

async function testPage(page) {
  await page.goto(new URL("test.html", base).href);
  await page.locator("#user", { hasText: "Logged in as anna" }).waitFor();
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
  await page.screenshot({ path: path.join(outDir, "test-page.png"), fullPage: true });
  console.log(`test page: ${questions} questions answered, result "${result}"`);
}

try {
  await annaChecksOutAndIn();
  await benApproves();
  await (await carlaMayNotApprove()).context().close();
  await testPage(await logIn("anna"));
  assert.deepEqual(failures, [], "no script errors in the pages");
  console.log("browser test passed; screenshots in " + outDir);
} finally {
  await browser.close();
}
