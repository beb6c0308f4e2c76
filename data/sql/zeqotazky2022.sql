-- The shared question bank on the MariaDB server (one row per question). The program reads and
-- edits it; it never creates, inserts or deletes.
CREATE TABLE IF NOT EXISTS `zeqotazky2022` (
  `PORCISLO`        INT NOT NULL,
  `OTAZKA`          VARCHAR(512),
  `ODPOVED1SPRAVNA` VARCHAR(512),
  `ODPOVED2`        VARCHAR(512),
  `ODPOVED3`        VARCHAR(512),
  `ODPOVED4`        VARCHAR(512),
  `ZAKON`           VARCHAR(256),
  `MN`              VARCHAR(256),
  `DMN`             VARCHAR(256),
  `POPIS`           MEDIUMTEXT,
  `POZNAMKA`        MEDIUMTEXT,
  `SPRACOVAL`       VARCHAR(512) NOT NULL,
  `DATUM`           DATE,
  `SKUPINA`         TEXT DEFAULT '',
  `POCETNOST`       INT DEFAULT 0,
  PRIMARY KEY (`PORCISLO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
