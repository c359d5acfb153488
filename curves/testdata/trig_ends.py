# An independent re-derivation of the exact trigonometry in plain Python integers: the same series,
# the same directed roundings, so every enclosure end must agree digit for digit. Each line of the
# output is "name lo hi"; a "terms" line gives the terms summed per arctangent series.
import sys

ONE = 1 << 384


def floor_div(n, d):
    return n // d


def ceil_div(n, d):
    return -((-n) // d)


def mul_q384(a, b):
    return (floor_div(a[0] * b[0], ONE), ceil_div(a[1] * b[1], ONE))


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[1], a[1] - b[0])


def div(a, d):
    return (floor_div(a[0], d), ceil_div(a[1], d))


def atan_series(p, q):
    if p == 0:
        return (0, 0), 0
    x = div((p * ONE, p * ONE), q)
    x2 = mul_q384(x, x)
    total = (0, 0)
    term = x
    i = 0
    while True:
        t = div(term, 2 * i + 1)
        total = add(total, t) if i % 2 == 0 else sub(total, t)
        term = mul_q384(term, x2)
        if i % 2 == 1 and term[1] <= 1:
            return (total[0], total[1] + 1), i + 1
        i += 1
        if i == 192:
            return (total[0], total[1] + 1), i


A, A_TERMS = atan_series(1, 5)
B, B_TERMS = atan_series(1, 239)
PI = (16 * A[0] - 4 * B[1], 16 * A[1] - 4 * B[0])


def atan_reduced(p, q):
    if 2 * p <= q:
        return atan_series(p, q)[0]
    return sub(div(PI, 4), atan_series(q - p, q + p)[0])


def quarter_sine(a, b):
    if a == 0:
        return (0, 0)
    if a == b:
        return (ONE, ONE)
    if 3 * a == b:
        return (ONE // 2, ONE // 2)
    x = div((PI[0] * a, PI[1] * a), 2 * b)
    x2 = mul_q384(x, x)
    total = x
    term = x
    t = 3
    n = 1
    while True:
        term = div(mul_q384(term, x2), t * (t - 1))
        if n == 65:
            break
        total = sub(total, term) if n % 2 == 1 else add(total, term)
        t += 2
        n += 1
    return sub(total, term)


def neg(a):
    return (-a[1], -a[0])


def turn_cos_sin(a, b):
    r = a % b
    k = (4 * r) // b
    f = (4 * r) % b
    s = quarter_sine(f, b)
    c = quarter_sine(b - f, b)
    return [(c, s), (neg(s), c), (neg(c), neg(s)), (s, neg(c))][k]


def show(name, e):
    print(name, e[0], e[1])


print("terms", A_TERMS, B_TERMS, atan_series(1, 2)[1])
show("pi", PI)
for p, q in [(1, 5), (1, 239), (1, 2), (7, 19), (1, 1000000)]:
    show("atan_series/%d/%d" % (p, q), atan_series(p, q)[0])
for p, q in [(3, 4), (1, 1), (999999, 1000000)]:
    show("atan_reduced/%d/%d" % (p, q), atan_reduced(p, q))
for a, b in [(1, 2), (2, 3), (1, 90000000), (89999999, 90000000)]:
    show("quarter_sine/%d/%d" % (a, b), quarter_sine(a, b))
for a, b in [(200000000, 360000000), (-123456789, 360000000), (7, 12)]:
    c, s = turn_cos_sin(a, b)
    show("turn_cos/%d/%d" % (a, b), c)
    show("turn_sin/%d/%d" % (a, b), s)
sys.stdout.flush()
