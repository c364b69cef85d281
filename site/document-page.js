// The document page: the demo's documents, their current, draft, PDF and historic contents,
// check-out and check-in with a comment, the function list and approval.
"use strict";

const page = {
  document: null,    // the chosen entry of SORREL_CONFIG.documents
  checkedOut: "",    // the file the last check-out wrote
};

function byId(id) { return document.getElementById(id); }

function show(message, kind) {
  const status = byId("status");
  status.textContent = message;
  status.className = "status " + (kind || "");
}

// Shows a failed answer; a member that is not built yet says so.
function showFailure(member, answer) {
  if (answer.notBuilt) show(member + ": not built yet", "not-built");
  else show(member + " failed: " + Sorrel.text(answer.error && answer.error.description), "failed");
}

async function callDocumentMember(member, args) {
  const steps = Sorrel.documentSteps(page.document.id).concat([{ call: member, args }]);
  const answer = await Sorrel.invoke("Sorrel.WebUtls", steps);
  if (!answer.ok) showFailure(member, answer);
  return answer;
}

// A document member answers with an enciphered path, or an enciphered message in its place.
async function viewContent(member) {
  const args = member === "GetHistory" ? [Sorrel.config.docFolder, page.document.historyEventId || ""]
             : member === "GetPDF" ? [Sorrel.config.docFolder]
             : [Sorrel.config.docFolder, ""];
  const answer = await callDocumentMember(member, args);
  if (!answer.ok) return;
  const path = await Sorrel.decipher(Sorrel.text(answer.results[answer.results.length - 1].value));
  const url = Sorrel.fileUrl(path);
  const viewer = byId("viewer");
  if (!url) {
    viewer.hidden = true;
    show(member + ": " + path, "failed");
    return;
  }
  viewer.hidden = false;
  viewer.src = url;
  show(member + ": " + path, "done");
}

async function checkOut() {
  const c = Sorrel.config;
  const answer = await callDocumentMember("checkout",
      [c.conStr, c.docFolder, page.document.id, "", c.userId, c.ip, "", ""]);
  if (!answer.ok) return;
  const refusal = Sorrel.text(answer.results.at(-1).args[7].value);
  page.checkedOut = await Sorrel.decipher(Sorrel.text(answer.results.at(-1).value));
  if (refusal) {
    show("checkout: " + refusal, "failed");
    return;
  }
  byId("checkin").hidden = false;
  show("checked out to " + page.checkedOut, "done");
}

async function checkIn(event) {
  event.preventDefault();
  const c = Sorrel.config;
  const answer = await callDocumentMember("checkin",
      [c.conStr, page.document.id, page.checkedOut, c.userId, "", c.ip, byId("comment").value, ""]);
  if (!answer.ok) return;
  const result = answer.results.at(-1);
  const refusal = Sorrel.text(result.args[7].value);
  byId("checkin").hidden = true;
  if (result.value === 0 && !refusal) show("checked in, with the comment stored", "done");
  else show("checkin answered " + result.value + (refusal ? ": " + refusal : ""), "failed");
}

async function listFunctions() {
  const answer = await callDocumentMember("docFunctions", []);
  if (!answer.ok) return;
  byId("function-list").innerHTML = Sorrel.text(answer.results.at(-1).value);
  show("docFunctions: the function list below", "done");
}

async function approval(member) {
  const answer = await callDocumentMember(member, [0, 0, 0, ""]);
  if (answer.ok) show(member + ": " + Sorrel.text(answer.results.at(-1).value || "done"), "done");
}

function choose(entry, button) {
  page.document = entry;
  page.checkedOut = "";
  document.querySelectorAll("ul.documents button").forEach((b) => b.classList.remove("selected"));
  button.classList.add("selected");
  byId("title").textContent = entry.name;
  byId("actions").hidden = false;
  byId("checkin").hidden = true;
  byId("viewer").hidden = true;
  byId("function-list").innerHTML = "";
  show("");
}

function start() {
  const list = byId("documents");
  for (const entry of Sorrel.config.documents || []) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.textContent = entry.name;
    button.dataset.id = entry.id;
    button.addEventListener("click", () => choose(entry, button));
    item.append(button);
    list.append(item);
  }
  document.querySelectorAll("[data-member]").forEach((b) =>
      b.addEventListener("click", () => viewContent(b.dataset.member)));
  document.querySelectorAll("[data-approval]").forEach((b) =>
      b.addEventListener("click", () => approval(b.dataset.approval)));
  byId("checkout").addEventListener("click", checkOut);
  byId("functions").addEventListener("click", listFunctions);
  byId("checkin").addEventListener("submit", checkIn);
}

start();
