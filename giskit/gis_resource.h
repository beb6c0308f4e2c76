/*
 * Holds the kit's user-facing error and busy texts as inline constant strings, so every file that
 * includes the header shares one object per text. The placeholders stay in the text for the code
 * that raises the message to fill in.
 */
#pragma once
// The kit's message and busy texts, one table. "%s" takes a path or name, "%d" a line or code.
#include <QString>

inline const QString GIS_RS_ERR_TXTFILESTRUCT = QStringLiteral("chybná štruktúra textového súboru");
inline const QString GIS_RS_ERR_FILEWRITE = QStringLiteral("chyba zápisu súboru %s, kód chyby %d");
inline const QString GIS_RS_ERR_FILEREAD = QStringLiteral("chyba čítania súboru %s");
inline const QString GIS_RS_ERR_VALUEWRITE = QStringLiteral("hodnotu nemožno zapísať do súboru %s");
inline const QString GIS_RS_ERR_LAYERSAVERROR = QStringLiteral("vrstvu nemožno uložiť do súboru %s");
inline const QString GIS_RS_ERR_LAYERBADFORMAT = QStringLiteral("neznámy formát vrstvy %s");
inline const QString GIS_RS_ERR_FIELDNOEXIST = QStringLiteral("pole neexistuje: %s");
inline const QString GIS_RS_ERR_FIELDEXISTS = QStringLiteral("pole už existuje: %s");
inline const QString GIS_RS_ERR_VARIANTCONVERSION = QStringLiteral("hodnotu nemožno previesť: %s");
inline const QString GIS_RS_ERR_SHAPENOLAYER = QStringLiteral("tvar nepatrí žiadnej vrstve");
// Here the %d comes before the %s, the reverse of the file-write message, so arguments must follow
// each text's own order.
inline const QString GIS_RS_ERR_BADCODEPAGE =
    QStringLiteral("text nemožno dekódovať v kódovej stránke %d, súbor %s");
inline const QString GIS_RS_ERR_LINETOOLONG = QStringLiteral("riadok dlhší ako %d bajtov, súbor %s");
inline const QString GIS_RS_ERR_BADFLOAT = QStringLiteral("chybné číslo: %s");
inline const QString GIS_RS_ERR_BADSCOPE = QStringLiteral("chybná podmienka výberu: %s");
inline const QString GIS_RS_ERR_STREAM = QStringLiteral("súbor nemožno otvoriť: %s");
// The busy texts take only a path or a name.
inline const QString GIS_RS_BUSY_SAVE = QStringLiteral("ukladanie %s");
inline const QString GIS_RS_BUSY_DATA_LOAD = QStringLiteral("načítanie údajov %s");
