#!/usr/bin/python3
"""Writes data/sql/demo-bank.sql: the demo question bank.

Questions 1 to 600 are complete; their texts say which answer is correct. Rows above 600 are
incomplete on purpose (no correct answer as NULL, empty or blanks; a missing fourth answer), so
that the counts of complete questions differ from the row count. The INSERTs are plain SQL that
MariaDB and SQLite both accept.
"""
import pathlib

GROUPS = "ABCD"


def q(v):
    if v is None:
        return "NULL"
    return "'" + v.replace("'", "''") + "'"


def row(n, otazka, spravna, o2, o3, o4, skupina):
    values = [
        str(n), q(otazka), q(spravna), q(o2), q(o3), q(o4),
        q(f"zákon č. 330/1991 Zb., § {n % 40 + 1}"),
        q(f"MN bod {n % 12 + 1}"),
        q(f"metodický list č. {n % 7 + 1}"),
        q(f"širšie súvislosti otázky č. {n}: pozemkové úpravy, obvod a register"),
        q("poznámka" if n % 5 == 0 else ""),
        q("demo"),
        q("2022-09-01"),
        q(skupina),
        "0",
    ]
    return "(" + ", ".join(values) + ")"


def main():
    rows = []
    for n in range(1, 601):
        rows.append(row(n, f"otázka č. {n}: ktorá odpoveď je správna?",
                        f"správna odpoveď k otázke {n}",
                        f"nesprávna odpoveď 2 k otázke {n}",
                        f"nesprávna odpoveď 3 k otázke {n}",
                        f"nesprávna odpoveď 4 k otázke {n}",
                        GROUPS[(n - 1) % 4]))
    incomplete = [
        (601, None, "b", "c", "d"),           # no correct answer (NULL)
        (602, "", "b", "c", "d"),             # no correct answer (empty)
        (603, "   ", "b", "c", "d"),          # correct answer only blanks
        (604, "správna odpoveď k otázke 604", "b", "c", ""),    # fourth answer missing
        (605, "správna odpoveď k otázke 605", "b", "c", None),  # fourth answer NULL
        (606, "správna odpoveď k otázke 606", "", "c", "d"),    # second answer missing
        (607, "správna odpoveď k otázke 607", "b", "c", "d"),   # complete, outside the test range
    ]
    for n, s, o2, o3, o4 in incomplete:
        rows.append(row(n, f"otázka č. {n} (neúplná)", s, o2, o3, o4, GROUPS[(n - 1) % 4]))
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "sql" / "demo-bank.sql"
    cols = ("PORCISLO, OTAZKA, ODPOVED1SPRAVNA, ODPOVED2, ODPOVED3, ODPOVED4, ZAKON, MN, DMN, "
            "POPIS, POZNAMKA, SPRACOVAL, DATUM, SKUPINA, POCETNOST")
    with out.open("w", encoding="utf-8") as f:
        f.write("-- Demo question bank, written by tools/make-demo-bank.py.\n")
        for i in range(0, len(rows), 100):
            f.write(f"INSERT INTO zeqotazky2022 ({cols}) VALUES\n")
            f.write(",\n".join(rows[i:i + 100]))
            f.write(";\n")


if __name__ == "__main__":
    main()
