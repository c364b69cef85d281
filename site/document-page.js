// The document page: the documents with their thumbnails, status and next step; a document's
// current version, draft, PDF and history; check-out and check-in by upload with a comment;
// a new document by upload; and, where the workflow names this user for the current step,
// approve, reject and the function list.
"use strict";

const STATUS = { 100: "draft", 200: "in approval", 350: "in central pre-approval",
                 400: "approved by approver 1", 425: "approved by approver 2", 450: "approved by approver 3" };
const STEP = { 10: "submission", 15: "central pre-approver", 20: "approver 1", 21: "extended approver",
               30: "approver 2", 40: "approver 3", 50: "publisher" };
// GetActionApprove's answers: the step this user may take now (0: none).
const MAY_APPROVE_1 = 1, MAY_MULTI_APPROVE = 2;

const page = {
  documents: [],
  document: null,    // the chosen entry of /documents
  approval: null,    // {member, step} this user may take on it, or null
  checkedOut: "",    // the file the last check-out wrote
};

function byId(id) { return document.getElementById(id); }

function show(message, kind) {
  const status = byId("status");
  status.textContent = message;
  status.className = "status " + (kind || "");
}

function statusText(entry) {
  const status = STATUS[entry.status] || (entry.status === null ? "no status" : "status " + entry.status);
  const next = STEP[entry.nextAction] ? ", next: " + STEP[entry.nextAction] : "";
  return status + next + (entry.checkedOutBy ? ", checked out" : "");
}

async function callDocumentMember(member, args, documentId) {
  const steps = Sorrel.documentSteps(documentId || page.document.id).concat([{ call: member, args }]);
  const answer = await Sorrel.invoke("Sorrel.WebUtls", steps);
  if (!answer.ok) show(member + ": " + answer.message, "failed");
  return answer;
}

function last(answer) { return answer.results[answer.results.length - 1]; }

// ---- the list --------------------------------------------------------------------------

async function thumbnail(entry, img) {
  const c = Sorrel.config;
  const steps = [{ call: "GetThumbnail", args: [c.conStr, c.docFolder, entry.id, "80", Sorrel.userArg(), Sorrel.ipArg(), ""] }];
  const answer = await Sorrel.invoke("Sorrel.WebUtls", steps);
  const url = answer.ok ? Sorrel.fileUrl(await Sorrel.decipher(Sorrel.text(last(answer).value))) : "";
  // A document without a picture (no stored thumbnail, content no photo) shows its extension.
  const placeholder = () => img.replaceWith(Object.assign(document.createElement("span"),
      { className: "thumb none", textContent: entry.extension || "?" }));
  img.addEventListener("error", placeholder);
  if (url) img.src = url;
  else placeholder();
}

function listItem(entry) {
  const item = document.createElement("li");
  const button = document.createElement("button");
  button.dataset.id = entry.id;
  const img = Object.assign(document.createElement("img"), { className: "thumb", alt: "" });
  const name = Object.assign(document.createElement("span"), { className: "name", textContent: entry.name || entry.id });
  const meta = Object.assign(document.createElement("span"), { className: "meta", textContent: statusText(entry) });
  button.append(img, name, meta);
  button.addEventListener("click", () => choose(entry));
  item.append(button);
  thumbnail(entry, img);
  return item;
}

async function loadDocuments() {
  try {
    page.documents = await Sorrel.getJson("/documents");
  } catch (e) {
    show("the document list: " + e.message, "failed");
    return;
  }
  const list = byId("documents");
  list.replaceChildren(...page.documents.map(listItem));
  if (page.document) {
    const again = page.documents.find((d) => d.id === page.document.id);
    if (again) markChosen(again);
  }
}

// ---- one document ----------------------------------------------------------------------

function markChosen(entry) {
  page.document = entry;
  document.querySelectorAll("ul.documents button").forEach((b) => b.classList.toggle("selected", b.dataset.id === entry.id));
  byId("title").textContent = entry.name || entry.id;
  byId("state").textContent = statusText(entry);
}

// Which approval member the workflow offers this user now, if any.
async function offeredApproval(entry) {
  const answer = await callDocumentMember("GetActionApprove", [], entry.id);
  const level = answer.ok ? Number(last(answer).value) : 0;
  if (level === MAY_APPROVE_1) return { member: "docApprove", step: 20 };
  if (level === MAY_MULTI_APPROVE) return { member: "docMultiApprove", step: 21 };
  if (level > MAY_MULTI_APPROVE) {
    return entry.status === 400 && entry.hasApprover2 ? { member: "docApprove2", step: 30 } : { member: "docApprove3", step: 40 };
  }
  return null;
}

async function showWorkflow(entry) {
  page.approval = await offeredApproval(entry);
  byId("workflow").hidden = !page.approval;
  byId("next").textContent = "";
  if (!page.approval) return;
  const answer = await callDocumentMember("getNextAction", [page.approval.step, "", "", ""], entry.id);
  if (answer.ok) {
    const args = last(answer).args;
    const caption = Sorrel.text(args[3].value), mail = Sorrel.text(args[2].value);
    byId("next").textContent = "Your step: " + STEP[page.approval.step] + ". Then: " +
        (STEP[args[1].value] || "step " + args[1].value) + (caption ? " (" + caption + (mail ? ", " + mail : "") + ")" : "");
  }
}

async function choose(entry) {
  markChosen(entry);
  page.checkedOut = "";
  byId("actions").hidden = false;
  byId("checkin").hidden = true;
  byId("viewer").hidden = true;
  byId("function-list").innerHTML = "";
  show("");
  await showWorkflow(entry);
}

// A document member answers with an enciphered path, or an enciphered message in its place.
async function viewContent(member) {
  const folder = Sorrel.config.docFolder;
  const args = member === "GetHistory" ? [folder, page.document.backupEvent || ""]
             : member === "GetPDF" ? [folder] : [folder, ""];
  const answer = await callDocumentMember(member, args);
  if (!answer.ok) return;
  const path = await Sorrel.decipher(Sorrel.text(last(answer).value));
  const url = Sorrel.fileUrl(path);
  const viewer = byId("viewer");
  if (!url) {
    viewer.hidden = true;
    show(member + ": " + (path || "nothing to show"), "failed");
    return;
  }
  viewer.hidden = false;
  viewer.src = url;
  show(member + ": " + path, "done");
}

async function checkOut() {
  const c = Sorrel.config;
  const answer = await callDocumentMember("checkout",
      [c.conStr, c.docFolder, page.document.id, "", Sorrel.userArg(), Sorrel.ipArg(), "", ""]);
  if (!answer.ok) return;
  const refusal = Sorrel.text(last(answer).args[7].value);
  const path = await Sorrel.decipher(Sorrel.text(last(answer).value));
  if (refusal) {
    show("checkout: " + refusal, "failed");
    return;
  }
  page.checkedOut = path;
  byId("checked-out-link").href = Sorrel.fileUrl(path);
  byId("checked-out-link").download = path.split("/").pop();
  byId("checkin").hidden = false;
  show("checked out to " + path, "done");
  loadDocuments();
}

const CHECKIN_ANSWERS = { 1: "the file's extension is blocked", 2: "the file was not found", 4: "the file name lacks the document id" };

async function checkIn(event) {
  event.preventDefault();
  const c = Sorrel.config;
  let file = page.checkedOut;
  const chosen = byId("checkin-file").files[0];
  try {
    // The upload keeps the checked-out file's name: it carries the document id.
    if (chosen) file = await Sorrel.upload(new File([chosen], page.checkedOut.split("/").pop()));
  } catch (e) {
    show(e.message, "failed");
    return;
  }
  const answer = await callDocumentMember("checkin",
      [c.conStr, page.document.id, file, Sorrel.userArg(), "", Sorrel.ipArg(), byId("comment").value, ""]);
  if (!answer.ok) return;
  const result = last(answer);
  const refusal = Sorrel.text(result.args[7].value);
  if (result.value === 0 && !refusal) {
    byId("checkin").hidden = true;
    show("checked in" + (chosen ? " the uploaded version" : "") + ", with the comment stored", "done");
  } else {
    show("checkin: " + (refusal || CHECKIN_ANSWERS[result.value] || "answered " + result.value), "failed");
  }
  loadDocuments();
}

const UPLOAD_ANSWERS = { 1: "the file's extension is blocked", 2: "the file was not found", 3: "a draft with the same content exists" };

async function newDocument(event) {
  event.preventDefault();
  const c = Sorrel.config;
  const chosen = byId("new-file").files[0];
  if (!chosen) return;
  let path;
  try {
    path = await Sorrel.upload(chosen);
  } catch (e) {
    show(e.message, "failed");
    return;
  }
  const name = byId("new-name").value || chosen.name.replace(/\.[^.]*$/, "");
  const answer = await Sorrel.invoke("Sorrel.WebUtls", [{ put: "ConStr", value: c.conStr },
      { call: "ULXUploadDraft", args: [c.conStr, path, Sorrel.userArg(), c.folderId, Sorrel.ipArg(), byId("new-comment").value, name] }]);
  if (!answer.ok) show("ULXUploadDraft: " + answer.message, "failed");
  else if (last(answer).value !== 0) show("ULXUploadDraft: " + (UPLOAD_ANSWERS[last(answer).value] || "answered " + last(answer).value), "failed");
  else show("uploaded \"" + name + "\" as a new document", "done");
  byId("new-document").reset();
  loadDocuments();
}

async function listFunctions() {
  const answer = await callDocumentMember("docFunctions", []);
  if (!answer.ok) return;
  byId("function-list").innerHTML = Sorrel.text(last(answer).value);
  show("docFunctions: the function list below", "done");
}

async function approval(member) {
  const answer = await callDocumentMember(member, [1, 0, 0, "Please see the document"]);
  if (!answer.ok) return;
  const value = last(answer).value;
  if (value === 1) show(member + ": done", "done");
  else show(member + ": " + Sorrel.text(value), "failed");
  await loadDocuments();
  await showWorkflow(page.document);
}

function start() {
  document.querySelectorAll("[data-member]").forEach((b) => b.addEventListener("click", () => viewContent(b.dataset.member)));
  byId("approve").addEventListener("click", () => approval(page.approval.member));
  byId("reject").addEventListener("click", () => approval("docReject"));
  byId("checkout").addEventListener("click", checkOut);
  byId("functions").addEventListener("click", listFunctions);
  byId("checkin").addEventListener("submit", checkIn);
  byId("new-document").addEventListener("submit", newDocument);
  Sorrel.showUser(byId("user"));
  loadDocuments();
}

start();
