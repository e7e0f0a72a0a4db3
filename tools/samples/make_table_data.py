#!/usr/bin/env python3
"""Writes samples/table-viewer/data.csv: 2,000 rows of made-up people
(id, name, city, amount) from a fixed seed, so the file is the same at
every run."""
import os
import random

FIRST = ["Ann", "Ben", "Cleo", "Dan", "Eva", "Finn", "Gus", "Hana", "Ivo", "Jill", "Kai", "Lena", "Max", "Nora",
         "Otto", "Pia", "Quin", "Rosa", "Sam", "Tara", "Uli", "Vera", "Wes", "Xena", "Yuri", "Zoe"]
LAST = ["Adler", "Berg", "Costa", "Dahl", "Engel", "Frost", "Grau", "Holm", "Ilves", "Jung", "Kern", "Lund",
        "Moser", "Nagel", "Ortiz", "Pohl", "Quast", "Roth", "Stein", "Thal", "Ueda", "Vogt", "Wolf", "Young"]
CITIES = ["Aarhus", "Bergen", "Cork", "Delft", "Essen", "Faro", "Graz", "Hull", "Izmir", "Jena", "Kiel", "Lyon",
          "Malmo", "Nice", "Oslo", "Porto", "Riga", "Split", "Turku", "Utrecht", "Vigo", "Wels", "York", "Zadar"]


def main():
    rng = random.Random(88)
    out = os.path.join(os.path.dirname(__file__), "..", "..", "samples", "table-viewer", "data.csv")
    with open(out, "w", newline="\n") as f:
        f.write("id,name,city,amount\n")
        for i in range(1, 2001):
            name = "%s %s" % (rng.choice(FIRST), rng.choice(LAST))
            f.write("%d,%s,%s,%d.%02d\n" % (i, name, rng.choice(CITIES), rng.randint(0, 9999), rng.randint(0, 99)))


if __name__ == "__main__":
    main()
