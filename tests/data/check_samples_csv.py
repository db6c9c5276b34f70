#!/usr/bin/env python3
"""Reads a samples CSV with Python's csv module and compares it row by row with the measurement tables
of the report it was exported beside (Windows-1252 text): the same dates, the same values as printed."""
import csv
import re
import sys
from datetime import datetime

HEADER = ["record", "sample", "kind", "time", "temperature_c", "temperature_raw", "x_pf", "x_raw", "y_pf", "y_raw",
          "local_time"]
ROW = re.compile(r"^(\d{3}) (\d\d\.\d\d\.\d{4} \d\d:\d\d)\t\t(.*)$")


def report_rows(path):
    with open(path, "rb") as report:
        text = report.read().decode("cp1252")
    rows = []
    for line in text.split("\r\n"):
        match = ROW.match(line)
        if match:
            values = [value.strip() for value in match.group(3).split("\t") if value.strip()]
            rows.append((match.group(2), values))
    return rows


def csv_rows(path):
    with open(path, newline="", encoding="ascii") as table:
        reader = csv.reader(table, strict=True)
        header = next(reader)
        if header != HEADER:
            sys.exit(f"header {header}")
        rows = []
        for row in reader:
            fields = dict(zip(HEADER, row))
            if len(row) != len(HEADER):
                sys.exit(f"row of {len(row)} fields: {row}")
            when = datetime.fromisoformat(fields["time"])
            if when.tzinfo is None:
                sys.exit(f"time without UTC offset: {fields['time']}")
            # The clock time as it read there, in the form a spreadsheet takes as a date and time.
            if datetime.strptime(fields["local_time"], "%Y-%m-%d %H:%M:%S") != when.replace(tzinfo=None):
                sys.exit(f"local time {fields['local_time']} is not the clock of {fields['time']}")
            values = []
            if fields["temperature_c"]:
                values.append("%5.2f" % float(fields["temperature_c"]))
            for sensor in ("x_pf", "y_pf"):
                if fields[sensor]:
                    values.append("%2.3f" % float(fields[sensor]))
            rows.append((when.strftime("%d.%m.%Y %H:%M"), [value.strip() for value in values]))
        return rows


def main():
    samples, report = csv_rows(sys.argv[1]), report_rows(sys.argv[2])
    if not report or len(samples) != len(report):
        sys.exit(f"{len(samples)} CSV rows, {len(report)} report rows")
    for number, (ours, printed) in enumerate(zip(samples, report), start=1):
        if ours != printed:
            sys.exit(f"row {number}: CSV {ours}, report {printed}")
    print(f"{len(samples)} rows agree")


main()
