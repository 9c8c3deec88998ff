"""Independent oracle for the board's deterministic generator: prints `count` values (as
float.hex) from a start state, computed with Python's IEEE doubles."""
import math
import sys

state = float.fromhex(sys.argv[1])
count = int(sys.argv[2])
for _ in range(count):
    product = state * 1103515245.0
    total = product + 12345.0
    state = math.fmod(total, 2147483648.0)
    print((state / 2147483647.0).hex())
