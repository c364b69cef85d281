// The document test page: the next unanswered question of the user's run, the ticks saved
// with QuestionSave, and at the end the result.
"use strict";

const run = { answerId: 0, shown: 0 };

function byId(id) { return document.getElementById(id); }

function testSteps() {
  const c = Sorrel.config;
  return [{ put: "ConStr", value: c.conStr }].concat(Sorrel.sessionSteps("UserID", "IP"), [
    { put: "DocumentID", value: c.test.documentId },
    { put: "TestID17", value: c.test.testId },
    { put: "TestID", value: 0 },
  ]);
}

function fail(what, answer) {
  const status = byId("status");
  status.className = "status " + (answer.notBuilt ? "not-built" : "failed");
  status.textContent = answer.notBuilt ? what + ": not built yet"
                                       : what + " failed: " + answer.message;
}

async function showResult() {
  const answer = await Sorrel.invoke("UlxQuizbox.dm", testSteps().concat([
    { call: "TestResult" }, { get: "SumKorrekt" }, { get: "SumFragen" }, { get: "TestPassed" },
    { get: "TestQuota" }]));
  if (!answer.ok) return fail("TestResult", answer);
  const [correct, total, passed, quota] = answer.results.slice(-4).map((r) => Sorrel.text(r.value));
  byId("test-title").textContent = "Test finished";
  byId("question-form").hidden = true;
  byId("result").hidden = false;
  byId("result-text").textContent = `${passed}: ${correct} of ${total} correct (pass quota ${quota} %)`;
}

async function nextQuestion() {
  const answer = await Sorrel.invoke("UlxQuizbox.dm", testSteps().concat([
    { call: "TestPerform", args: ["", "", "", "", 0] }]));
  if (!answer.ok) return fail("TestPerform", answer);
  const perform = answer.results.at(-1);
  if (perform.value === "OK") return showResult();
  const [question, answer1, answer2, answer3, answerId] = perform.args.map((a) => a.value);
  run.answerId = answerId;
  byId("test-title").textContent = `Open question ${++run.shown}`;
  byId("question").textContent = Sorrel.text(question);
  byId("answer1").textContent = Sorrel.text(answer1);
  byId("answer2").textContent = Sorrel.text(answer2);
  byId("answer3").textContent = Sorrel.text(answer3);
  document.querySelectorAll("#question-form input").forEach((box) => { box.checked = false; });
  byId("question-form").hidden = false;
}

async function saveAnswer(event) {
  event.preventDefault();
  const ticks = [...document.querySelectorAll("#question-form input:checked")].map((b) => b.name).join(" ");
  const answer = await Sorrel.invoke("UlxQuizbox.dm", testSteps().concat([
    { call: "QuestionSave", args: [String(run.answerId), ticks] }]));
  if (!answer.ok) return fail("QuestionSave", answer);
  await nextQuestion();
}

byId("question-form").addEventListener("submit", saveAnswer);
Sorrel.showUser(byId("user"));
nextQuestion();
