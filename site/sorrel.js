// The pages' one way to the server: POST /invoke with the host protocol, and the few routes
// the site needs beside it (/whoami, /documents, /upload, /files/).
// window.SORREL_CONFIG (config.js, answered by sorrel-host serve from its options) names the
// database, the document folder and the test. In browser mode ("mode": "browser") the front
// server logs the user in and serve writes the user and the address itself: the pages send
// neither. Otherwise (a page server's mode, for trying the site on loopback) they come from
// config.js.
"use strict";

const Sorrel = (() => {
  const config = window.SORREL_CONFIG || {};
  const browserMode = config.mode === "browser";
  const E_NOTIMPL = "0x80004001";

  function headers(extra) {
    const all = Object.assign({}, extra || {});
    if (config.token) all.Authorization = "Bearer " + config.token;
    return all;
  }

  // What went wrong, in words a user can act on.
  function failureText(status, error) {
    const description = (error && error.description) || "";
    if (status === 401) return "not logged in: " + description;
    if (status === 403) return "not allowed: " + description;
    if (status === 413) return "too large for the server";
    if (status === 503) return "the server took too long: " + description;
    if (error && error.hresult === E_NOTIMPL) return "not built yet";
    if (error && error.hresult) return description + " (" + error.hresult + ")";
    return description || "HTTP " + status;
  }

  async function readJson(response) {
    try {
      return await response.json();
    } catch {
      return { error: { description: "the server answered HTTP " + response.status + " without JSON" } };
    }
  }

  // Runs one request; resolves to {ok, results, error, status, message}.
  async function invoke(progid, steps) {
    let response;
    try {
      response = await fetch("/invoke", {
        method: "POST", headers: headers({ "Content-Type": "application/json" }),
        body: JSON.stringify({ progid, steps }),
      });
    } catch (e) {
      return { ok: false, status: 0, results: [], error: null, message: "the server cannot be reached: " + e.message };
    }
    const answer = await readJson(response);
    const error = answer.error || null;
    return {
      ok: response.ok && !error,
      status: response.status,
      results: answer.results || [],
      error,
      message: error || !response.ok ? failureText(response.status, error) : "",
    };
  }

  async function getJson(path) {
    const response = await fetch(path, { headers: headers() });
    const answer = await readJson(response);
    if (!response.ok) throw new Error(failureText(response.status, answer.error));
    return answer;
  }

  // Sends a file to the upload folder; resolves to its path on the server.
  async function upload(file) {
    const response = await fetch("/upload?name=" + encodeURIComponent(file.name), {
      method: "POST", headers: headers({ "Content-Type": "application/octet-stream" }), body: file,
    });
    const answer = await readJson(response);
    if (!response.ok) throw new Error("upload: " + failureText(response.status, answer.error));
    return answer.path;
  }

  // The page's properties; in browser mode serve writes the user and the address.
  function sessionSteps(userProperty, ipProperty) {
    if (browserMode) return [];
    return [{ put: userProperty, value: config.userId }, { put: ipProperty, value: config.ip }];
  }

  // The steps every document request starts with.
  function documentSteps(documentId) {
    return [{ put: "ConStr", value: config.conStr }]
        .concat(sessionSteps("userid", "ip"), [{ put: "DocumentID", value: documentId }]);
  }

  // A contact-id or address argument: serve fills it in browser mode.
  function userArg() { return browserMode ? "" : config.userId; }
  function ipArg() { return browserMode ? "" : config.ip; }

  // The enciphered path a document member answered, deciphered.
  async function decipher(secret) {
    const answer = await invoke("Sorrel.WebUtls", [{ call: "DecryptString", args: [secret] }]);
    return answer.ok ? answer.results[0].value : "";
  }

  // The address under /files/ of a file in the document folder, or "" for any other path.
  function fileUrl(path) {
    if (!path || !path.startsWith(config.docFolder)) return "";
    return "/files/" + path.slice(config.docFolder.length).split("/").map(encodeURIComponent).join("/");
  }

  // Who the pages act as: the login the front server named, or config.js's user.
  async function showUser(element) {
    if (!browserMode) {
      element.textContent = "user " + config.userId + " (set by config.js)";
      return;
    }
    try {
      element.textContent = "Logged in as " + (await getJson("/whoami")).login;
    } catch (e) {
      element.textContent = e.message;
    }
  }

  function text(value) { return value === undefined || value === null ? "" : String(value); }

  return { config, browserMode, invoke, getJson, upload, documentSteps, sessionSteps, userArg, ipArg,
           decipher, fileUrl, showUser, text };
})();
