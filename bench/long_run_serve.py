#!/usr/bin/env python3
"""The long-running host loop against `sorrel-host serve`: each cycle GetDoc of the handbook,
its check-out, an edit and the check-in, an error raised by a member (the request's answer
carries it), and a TestPerform of the handbook's test, as three POST /invoke requests on one
keep-alive connection. Prints the server's RSS and open file descriptors (its handles) after
the warm-up, at every tenth of the run and at the end, and the growth since the warm-up.

    long_run_serve.py PORT SERVER_PID CONSTR DOCS_FOLDER CYCLES [WARMUP]

DOCS_FOLDER ends with "/". Exits 1 at the first wrong answer, or when the server's open
descriptors grew by more than HANDLE_NOISE after the warm-up.
"""
import http.client
import json
import os
import sys
import time

ANNA = "20150101000000001"
HANDBOOK = "20150201000000001"
HANDBOOK_TEST = "20150301000000001"
ADDRESS = "127.0.0.1"
# Descriptors the server may gain after the warm-up without a leak (pooled connections, the
# runtime's own); a leak of one per cycle shows as hundreds even in a short run.
HANDLE_NOISE = 16


class Failure(Exception):
    pass


class Server:
    def __init__(self, port):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)

    def invoke(self, progid, steps):
        body = json.dumps({"progid": progid, "steps": steps})
        self.connection.request("POST", "/invoke", body, {"Content-Type": "application/json"})
        response = self.connection.getresponse()
        answer = response.read()
        if response.status != 200:
            raise Failure(f"HTTP {response.status}: {answer[:300]!r}")
        return json.loads(answer)


def web_utls_steps(constr):
    return [{"put": "ConStr", "value": constr}, {"put": "userid", "value": ANNA},
            {"put": "ip", "value": ADDRESS}, {"put": "DocumentID", "value": HANDBOOK}]


def get_doc_and_check_out(server, constr, docs):
    steps = web_utls_steps(constr) + [
        {"call": "GetDoc", "args": [docs, ""]},
        {"call": "checkout", "args": [constr, docs, HANDBOOK, "", ANNA, ADDRESS, "", ""]}]
    answer = server.invoke("Sorrel.WebUtls", steps)
    if "error" in answer:
        raise Failure(f"GetDoc or checkout: {answer['error']}")
    get_doc, checkout = answer["results"][-2:]
    if not get_doc.get("value"):
        raise Failure(f"GetDoc named no file: {get_doc}")
    if checkout["args"][7].get("value"):
        raise Failure(f"checkout refused: {checkout}")


def check_in_and_raise(server, constr, path):
    steps = web_utls_steps(constr) + [
        {"call": "checkin", "args": [constr, HANDBOOK, path, ANNA, "", ADDRESS, "long run", ""]},
        {"call": "Info", "args": ["one"]}]
    answer = server.invoke("Sorrel.WebUtls", steps)
    checkin = answer["results"][-1] if len(answer["results"]) == len(steps) - 1 else {}
    if checkin.get("value") != 0 or checkin["args"][7].get("value"):
        raise Failure(f"checkin: {answer}")
    error = answer.get("error", {})
    if error.get("step") != len(steps) - 1 or error.get("hresult") != "0x8000FFFF":
        raise Failure(f"Info(\"one\") did not raise the conversion error: {answer}")


def test_perform(server, constr):
    steps = [{"put": "ConStr", "value": constr}, {"put": "IP", "value": ADDRESS},
             {"put": "UserID", "value": ANNA}, {"put": "DocumentID", "value": HANDBOOK},
             {"put": "TestID17", "value": HANDBOOK_TEST}, {"put": "TestID", "value": 0},
             {"call": "TestPerform", "args": ["", "", "", "", 0]}]
    answer = server.invoke("UlxQuizbox.dm", steps)
    if "error" in answer or not answer["results"][-1]["args"][0].get("value"):
        raise Failure(f"TestPerform: {answer}")


def cycle(server, constr, docs, number):
    get_doc_and_check_out(server, constr, docs)
    path = f"{docs}Quality_handbook[{HANDBOOK}].txt"
    with open(path, "w", newline="") as edited:
        edited.write(f"Quality handbook\r\nEdited in cycle {number}\r\n")
    check_in_and_raise(server, constr, path)
    test_perform(server, constr)


def measure(pid, number, start):
    rss = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return {"cycle": number, "seconds": time.monotonic() - start, "rss": rss,
            "handles": len(os.listdir(f"/proc/{pid}/fd"))}


def show(label, sample):
    print(f"{label} cycle {sample['cycle']}: {sample['seconds']:.1f} s, "
          f"RSS {sample['rss']} KiB, open descriptors {sample['handles']}", flush=True)


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    port, pid, constr, docs = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    cycles = int(sys.argv[5])
    warmup = int(sys.argv[6]) if len(sys.argv) == 7 else min(cycles // 10, 1000)
    step = max((cycles - warmup) // 10, 1)
    server = Server(port)
    start = time.monotonic()
    warm = measure(pid, 0, start)
    try:
        for number in range(1, cycles + 1):
            cycle(server, constr, docs, number)
            if number == warmup:
                warm = measure(pid, number, start)
                show("warm-up", warm)
            elif number > warmup and (number - warmup) % step == 0 and number < cycles:
                show("at", measure(pid, number, start))
    except Failure as failure:
        print(f"FAIL at cycle {number}: {failure}")
        return 1
    end = measure(pid, cycles, start)
    show("end", end)
    seconds = end["seconds"] - warm["seconds"]
    growth = end["handles"] - warm["handles"]
    print(f"growth after the warm-up ({cycles - warm['cycle']} cycles, "
          f"{(cycles - warm['cycle']) / seconds if seconds else 0:.0f} per second): "
          f"RSS {end['rss'] - warm['rss']:+d} KiB, open descriptors {growth:+d}")
    if growth > HANDLE_NOISE:
        print(f"FAIL: the open descriptors grew by {growth}")
        return 1
    print(f"long_run_serve: {cycles} cycles passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
