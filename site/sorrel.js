// The pages' one way to the objects: POST /invoke with the host protocol.
// window.SORREL_CONFIG (config.js, answered by sorrel-host serve from its options) names the
// database, the document folder, the user and the demo's documents.
"use strict";

const Sorrel = (() => {
  const config = window.SORREL_CONFIG || {};
  const E_NOTIMPL = "0x80004001";

  // Runs one request; resolves to {ok, results, error, status, notBuilt}.
  async function invoke(progid, steps) {
    const headers = { "Content-Type": "application/json" };
    if (config.token) headers.Authorization = "Bearer " + config.token;
    const response = await fetch("/invoke", {
      method: "POST", headers, body: JSON.stringify({ progid, steps }),
    });
    const answer = await response.json();
    const error = answer.error || null;
    return {
      ok: response.ok && !error,
      status: response.status,
      results: answer.results || [],
      error,
      notBuilt: !!error && error.hresult === E_NOTIMPL,
    };
  }

  // The steps every document request starts with: the page's properties.
  function documentSteps(documentId) {
    return [
      { put: "ConStr", value: config.conStr },
      { put: "userid", value: config.userId },
      { put: "ip", value: config.ip },
      { put: "DocumentID", value: documentId },
    ];
  }

  // The enciphered path a document member answered, deciphered.
  async function decipher(secret) {
    const answer = await invoke("Sorrel.WebUtls", [{ call: "DecryptString", args: [secret] }]);
    return answer.ok ? answer.results[0].value : "";
  }

  // The address under /files/ of a file in the document folder, or "" for any other path.
  function fileUrl(path) {
    if (!path.startsWith(config.docFolder)) return "";
    return "/files/" + path.slice(config.docFolder.length).split("/").map(encodeURIComponent).join("/");
  }

  function text(value) { return value === undefined || value === null ? "" : String(value); }

  return { config, invoke, documentSteps, decipher, fileUrl, text };
})();
