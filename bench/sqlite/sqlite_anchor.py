# The anchor of the SQLite comparison: Python's sqlite3 doing what sqlite.jsbundle does, into the
# same schema. Prints one JSON line of timings.
import json
import os
import sqlite3
import sys
import tempfile
import time

ROWS = 100000
PER_ROW = 20000
INSERT = "INSERT INTO items (id, name, price) VALUES (?, ?, ?)"


def rows(count):
    return [(i, "item " + str(i), i * 0.25) for i in range(count)]


def fresh(con):
    con.execute("DROP TABLE IF EXISTS items")
    con.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL)")


# What both executeTransaction and executeMany are compared with.
def insert_many(con, many):
    t0 = time.perf_counter()
    con.execute("BEGIN IMMEDIATE")
    con.executemany(INSERT, many)
    con.execute("COMMIT")
    return time.perf_counter() - t0


def main():
    folder = tempfile.mkdtemp(prefix="sqlite-anchor-")
    path = os.path.join(folder, "bench.db")
    con = sqlite3.connect(path, isolation_level=None)

    fresh(con)
    transaction = insert_many(con, rows(ROWS))

    t0 = time.perf_counter()
    cur = con.execute("SELECT id, name, price FROM items")
    names = [d[0] for d in cur.description]
    everything = [dict(zip(names, r)) for r in cur.fetchall()]
    query = time.perf_counter() - t0
    if len(everything) != ROWS or everything[7]["name"] != "item 7":
        sys.exit("wrong rows")

    fresh(con)
    execute_many = insert_many(con, rows(ROWS))

    fresh(con)
    single = rows(PER_ROW)
    t0 = time.perf_counter()
    con.execute("BEGIN")
    for params in single:
        con.execute(INSERT, params)
    con.execute("COMMIT")
    per_row = (time.perf_counter() - t0) * 1e6 / PER_ROW

    con.close()
    os.remove(path)
    os.rmdir(folder)
    print(json.dumps({"transaction": transaction, "executeMany": execute_many, "perRow": per_row,
                      "perRowSync": per_row, "query": query}))


main()
