# The anchor of the five-queries comparison: Python's sqlite3 doing what queries.jsbundle does, in
# the folder given as its argument.
import json
import os
import sqlite3
import sys

ROWS = 1000000
QUERIES = 5


def main():
    path = os.path.join(sys.argv[1], "queries.db")
    con = sqlite3.connect(path, isolation_level=None)
    con.execute("DROP TABLE IF EXISTS items")
    con.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL)")
    con.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO items SELECT i, 'item ' || i, i * 0.25 FROM n", (ROWS - 1,))
    everything = None
    for _ in range(QUERIES):
        cur = con.execute("SELECT id, name, price FROM items")
        names = [d[0] for d in cur.description]
        everything = [dict(zip(names, r)) for r in cur.fetchall()]
        if len(everything) != ROWS or everything[7]["name"] != "item 7":
            sys.exit("wrong rows")
    con.close()
    os.remove(path)
    print(json.dumps({"rows": len(everything)}))


main()
