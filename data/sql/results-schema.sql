-- The local results file (SQLite): one row per test in vysledky, one row per question in test.
-- Date-times are ISO text "YYYY-MM-DD HH:MM:SS.zzz".
CREATE TABLE IF NOT EXISTS vysledky (
  TESTID   INTEGER PRIMARY KEY,
  BODY     INTEGER,
  CAS      DATETIME,
  POZNAMKA VARCHAR(512)
);
CREATE TABLE IF NOT EXISTS test (
  TESTID         INTEGER,
  TESTPORADIE    INTEGER,
  OTAZKACISLO    INTEGER,
  SKUPINA        VARCHAR(4),
  OTAZKA         VARCHAR(512),
  A              VARCHAR(256),
  B              VARCHAR(256),
  C              VARCHAR(256),
  D              VARCHAR(256),
  ODPOVEDSPRAVNA INTEGER,
  ODPOVED        INTEGER,
  CAS            DATETIME,
  BODY           INTEGER,
  ID             INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX IF NOT EXISTS test_testid_poradie ON test (TESTID, TESTPORADIE);
