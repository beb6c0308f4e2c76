"""Checks the ring structure of the areas of a VGI file against polygons that OGR builds.

usage: python3 -B vgi_rings.py FILE.vgi EXPECTED.geojson

Every object of FILE is taken as one area: its chain of line points starts on the outer ring, a
point joined by "NL" enters a hole and the next "NL" returns to the outer ring. Each area must be a
valid OGR polygon equal (symmetric difference below 1e-6) to exactly one polygon of the expected
MultiPolygon, with the same number of holes, and every expected polygon must be met once.
Exit code 0 when all agree; the first disagreement is printed.
"""
import sys

from osgeo import ogr


def areas(path):
    objects = []
    current = None
    with open(path, encoding="cp1250") as f:
        for raw in f:
            fields = raw.split()
            if not fields:
                continue
            word = fields[0].upper()
            if word == "&O":
                current = {"outer": [], "holes": []}
                objects.append(current)
                state = "outer"
                continue
            if word in ("&L", "P", "L", "NL") and current is not None:
                if word == "&L":
                    fields = fields[1:]
                    word = fields[0].upper()
                x, y = float(fields[1]), float(fields[2])
                if word == "NL":
                    if state == "outer":
                        state = "hole"
                        current["holes"].append([])
                    else:
                        state = "outer"
                        continue  # back to the outer ring's point already in it
                if state == "outer":
                    current["outer"].append((x, y))
                else:
                    current["holes"][-1].append((x, y))
    result = []
    for o in objects:
        poly = ogr.Geometry(ogr.wkbPolygon)
        for ring_points in [o["outer"]] + o["holes"]:
            ring = ogr.Geometry(ogr.wkbLinearRing)
            for x, y in ring_points:
                ring.AddPoint_2D(x, y)
            ring.CloseRings()
            poly.AddGeometry(ring)
        result.append(poly)
    return result


def main():
    written = areas(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = ogr.CreateGeometryFromJson(f.read())
    wanted = [expected.GetGeometryRef(i).Clone() for i in range(expected.GetGeometryCount())]
    if len(written) != len(wanted):
        print(f"{len(written)} areas written, {len(wanted)} expected")
        return 1
    for i, poly in enumerate(written):
        if not poly.IsValid():
            print(f"area {i + 1} is not a valid polygon: {poly.ExportToWkt()}")
            return 1
        match = [w for w in wanted if poly.SymDifference(w).GetArea() < 1e-6
                 and poly.GetGeometryCount() == w.GetGeometryCount()]
        if len(match) != 1:
            print(f"area {i + 1} matches {len(match)} expected polygons: {poly.ExportToWkt()}")
            return 1
        wanted.remove(match[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
