"""Pings a window as a desktop does (_NET_WM_PING), one ping after the other, until a stop file
exists; prints a line once the first ping is answered, and at the end the longest wait for an
answer in seconds. Run by canvas_bench.py:

    ping_watch.py WINDOW_ID STOP_FILE
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "random_events"))
import xwin  # noqa: E402


def main():
    window, stop = int(sys.argv[1]), sys.argv[2]
    display = xwin.Display(os.environ["DISPLAY"])
    longest = 0.0
    first = True
    while first or not os.path.exists(stop):
        t = time.monotonic()
        while not display.ping(window, 1.0):
            pass
        waited = time.monotonic() - t
        longest = max(longest, waited)
        if os.environ.get("PING_LOG") and waited > 0.2:
            with open(os.environ["PING_LOG"], "a") as log:
                log.write("%.6f %.6f\n" % (t, t + waited))
        if first:
            print("answering", flush=True)
            first = False
        time.sleep(0.02)
    print(longest)


main()
