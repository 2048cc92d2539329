#include "imaging/SCAN_CONVERT.h"

#include <algorithm>

#include "lang/KPTR.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/FPOLY.h"
#include "app/TarsoStatus.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/POLYDATA.h"
#include "imaging/XSHELL.h"

namespace {

constexpr int64_t kScanUnit = 16384;
constexpr int64_t kHalf = 8192;
constexpr int64_t kOne = int64_t(1) << 30;  // the curve parameter's full range
// The finest step: one parameter value per step.
constexpr int kMaxExponent = 30;
// The current line while no contour is open: below every line of a shell.
constexpr int64_t kNoLine = -1;

int64_t ShiftBy(int64_t v, int by) {  // v * 2^by, arithmetic for negative by
    return by >= 0 ? v * (int64_t(1) << by) : v >> -by;
}

// The working state of one conversion. Positions are fixed point with 14 fraction bits; the
// curve differences carry 16 further bits. Everything is 64-bit so that curves of any size the
// box allows step without overflow.
class Converter {
public:
    explicit Converter(XSHELL& shell) : m_shell(shell) {}

    void Run(const FPOLY& path) {
        const int n = path.Count();
        for (int i = 0; i < n; i++) {
            const int type = path.GetType(i) & ~1;
            if (type == 6) {
                const POINT p = plot_scan_cross(path, i);
                if (m_open) {
                    const int saved = m_element;
                    m_element = 5;
                    close_contour();
                    m_element = saved;
                }
                start_contour(p.x, p.y);
                m_last = p;
            } else if (type == 2) {
                const POINT p = plot_scan_cross(path, i);
                if (m_started)
                    plot_line(m_last.x, m_last.y, p.x, p.y);
                m_last = p;
            } else if (type == 4) {
                // A curve takes this point and the next two; a run cut short ends the path.
                if (i + 2 >= n)
                    break;
                const POINT c1 = plot_scan_cross(path, i), c2 = plot_scan_cross(path, i + 1), e = plot_scan_cross(path, i + 2);
                if (m_started)
                    plot_bezier(m_last, c1, c2, e);
                m_last = e;
                i += 2;
            }
            if (m_element < 4)
                m_element++;
        }
        m_element = 5;
        if (m_open)
            close_contour();
    }

private:
    POINT plot_scan_cross(const FPOLY& path, int i) {
        const FPOLY::Point& f = path.GetPoint(i);
        const double fx = f.x + 0.5, fy = f.y + 0.5;
        // Points beyond any box are refused before they are made integers.
        const double reach = 1 << 28;
        const int64_t x = std::fabs(fx) < reach ? static_cast<int64_t>(fx) : (fx < 0 ? -(int64_t(1) << 28) : int64_t(1) << 28);
        const int64_t y = std::fabs(fy) < reach ? static_cast<int64_t>(fy) : (fy < 0 ? -(int64_t(1) << 28) : int64_t(1) << 28);
        const RECT& b = m_shell.box;
        if (x < b.left)
            xshell_glyph_error("glyph: plot_scan_cross: x < box left");
        if (x > b.right)
            xshell_glyph_error("glyph: plot_scan_cross: x > box right");
        if (y < b.top)
            xshell_glyph_error("glyph: plot_scan_cross: y < box top");
        if (y > b.bottom)
            xshell_glyph_error("glyph: plot_scan_cross: y > box bot");
        return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    }

    void start_contour(int64_t x, int64_t y) {
        m_started = true;
        m_direction = 0;
        m_startLine = y;
        m_startX = m_startLineX = x * kScanUnit + kHalf;
        m_horizontal = false;
        m_emitted = false;
    }

    void plot_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (y0 == y1) {
            plot_seg_end(x0 * kScanUnit + kHalf, y0 * kScanUnit);
            plot_seg_end(x1 * kScanUnit + kHalf, y1 * kScanUnit);
            m_horizontal = true;
            return;
        }
        const int64_t dy = std::llabs(y1 - y0);
        int64_t step = std::llabs(x1 - x0) * kScanUnit / dy;
        if (x1 < x0)
            step = -step;
        int64_t x = x0 * kScanUnit + kHalf;
        const int64_t dir = y1 > y0 ? 1 : -1;
        for (int64_t k = 0, y = y0; k < dy; k++, y += dir) {
            plot_seg_end(x, y * kScanUnit);
            x += step;
        }
        plot_seg_end(x, y1 * kScanUnit);
    }

    void plot_bezier(POINT p0, POINT p1, POINT p2, POINT p3) {
        const int64_t x[4] = {p0.x * kScanUnit + kHalf, p1.x * kScanUnit + kHalf, p2.x * kScanUnit + kHalf, p3.x * kScanUnit + kHalf};
        const int64_t y[4] = {p0.y * kScanUnit + kHalf, p1.y * kScanUnit + kHalf, p2.y * kScanUnit + kHalf, p3.y * kScanUnit + kHalf};
        const int64_t lx = std::llabs(x[0] - x[1]) + std::llabs(x[1] - x[2]) + std::llabs(x[2] - x[3]);
        const int64_t ly = std::llabs(y[0] - y[1]) + std::llabs(y[1] - y[2]) + std::llabs(y[2] - y[3]);
        if (lx <= kScanUnit && ly <= kScanUnit) {
            plot_seg_end(x[0], y[0]);
            plot_seg_end(x[3], y[3]);
            return;
        }
        for (int a = 0; a < 2; a++) {
            const int64_t* v = a ? y : x;
            Axis& c = a ? m_cy : m_cx;
            c.c3 = -v[0] + 3 * v[1] - 3 * v[2] + v[3];
            c.c2 = 3 * v[0] - 6 * v[1] + 3 * v[2];
            c.c1 = -3 * v[0] + 3 * v[1];
        }
        const int64_t units = std::max(lx, ly) / kScanUnit;
        m_k = 0;
        while (m_k < 18 && (int64_t(1) << m_k) <= units)
            m_k++;
        m_t = 0;
        m_step = kOne >> m_k;
        setup_bezier_step();
        walk_bezier(x[0], y[0]);
        if ((y[3] >> 14) != m_line)
            plot_seg_end(x[3], y[3]);
    }

    struct Axis {
        int64_t c3 = 0, c2 = 0, c1 = 0;
        int64_t d1 = 0, d2 = 0, d3 = 0;
    };

    void SetupAxis(Axis& c) const {
        const int k = m_k;
        const int64_t a = (3 * c.c3) >> k;
        const int64_t b = (a + 2 * c.c2) >> k;
        const int64_t f = ShiftBy((((c.c3 >> k) + c.c2) >> k) + c.c1, 16 - k);
        const int64_t ta = ((m_t >> 18) * a);
        c.d1 = (m_t >> 14) * ((ta >> 12) + b) + f;
        c.d2 = ShiftBy(((ta * 2) >> 12) + b - (a >> k), 16 - k);
        c.d3 = ShiftBy(a, 17 - 2 * k);
    }

    int64_t setup_bezier_step() {
        SetupAxis(m_cx);
        SetupAxis(m_cy);
        return std::llabs(m_cy.d1) | std::llabs(m_cx.d1);
    }

    // The walk keeps its differences, the parameter and the current line's span in locals: the
    // steps that stay on the current line only widen the span, and the state goes back to the
    // members only around a step onto another line and around a change of step size.
    void walk_bezier(int64_t x, int64_t y) {
        int64_t xd1 = m_cx.d1, xd2 = m_cx.d2, xd3 = m_cx.d3;
        int64_t yd1 = m_cy.d1, yd2 = m_cy.d2, yd3 = m_cy.d3;
        int64_t t = m_t, step = m_step;
        int64_t line = m_line, low = m_low, high = m_high;
        bool highLast = m_highLast;
        auto resize = [&](int by) {
            m_k += by;
            step = by > 0 ? step >> 1 : step << 1;
            m_t = t;
            const int64_t m = setup_bezier_step();
            xd1 = m_cx.d1, xd2 = m_cx.d2, xd3 = m_cx.d3;
            yd1 = m_cy.d1, yd2 = m_cy.d2, yd3 = m_cy.d3;
            return m;
        };
        auto leave = [&] {
            m_t = t;
            m_step = step;
            m_line = line;
            m_low = low;
            m_high = high;
            m_highLast = highLast;
        };
        for (;;) {
            int64_t m = std::llabs(yd1) | std::llabs(xd1);
            if (m < (kOne >> 1)) [[unlikely]] {
                if (m_k < 2) {
                    leave();
                    return;
                }
                m = resize(-1);
            }
            while (m > kOne && m_k < kMaxExponent) [[unlikely]]
                m = resize(1);
            t += step;
            if (t > kOne) {
                leave();
                return;
            }
            x += xd1 >> 16;
            y += yd1 >> 16;
            if ((y >> 14) == line) {
                if (x < low) {
                    low = x;
                    highLast = false;
                }
                if (x > high) {
                    high = x;
                    highLast = true;
                }
            } else if (const int64_t next = y >> 14; next - line == m_direction && m_direction != 0 && !m_horizontal &&
                       x >= 0 && y >= 0 && line >= 0 && line < m_shell.line_count &&
                       !(m_emitted && std::llabs(line - m_lastLine) > 1)) {
                // The run goes on to the next line in its direction: the line it leaves gets its
                // one crossing, as plot_seg_end and emit_crossing would give it.
                const int64_t mid = (low + high) / 2;
                m_shell.AppendCrossing(static_cast<int32_t>(mid), static_cast<int8_t>(-m_direction),
                                       static_cast<uint8_t>(m_element), m_shell.GetLine(static_cast<int>(line)));
                m_emitted = true;
                m_lastLine = line;
                m_lastX = mid;
                line = next;
                low = high = x;
            } else {
                leave();
                plot_seg_end(x, y);
                line = m_line;
                low = m_low;
                high = m_high;
                highLast = m_highLast;
            }
            xd1 += xd2 + xd3;
            xd2 += xd3;
            yd1 += yd2 + yd3;
            yd2 += yd3;
        }
    }

    void extend_scan_span(int64_t x) {
        if (x < m_low) {
            m_low = x;
            m_highLast = false;
        }
        if (x > m_high) {
            m_high = x;
            m_highLast = true;
        }
    }

    void plot_seg_end(int64_t x, int64_t y) {
        const int64_t line = y >> 14;
        if (x < 0)
            StatusPrintf("x < 0 in 'plot_seg_end'!");
        if (y < 0) {
            char text[96];
            std::snprintf(text, sizeof text, "glyph: y < 0 in 'plot_seg_end' (%lld)!", static_cast<long long>(line));
            xshell_glyph_error(text);
        }
        m_open = true;
        if (m_direction == 0) {
            m_line = line;
            m_direction = line > m_startLine ? 1 : line < m_startLine ? -1 : 0;
            if (m_direction == 0) {
                m_startLineX = x;
            } else {
                m_firstDirection = m_direction;
                m_low = m_high = x;
            }
            return;
        }
        if (line == m_line) {
            extend_scan_span(x);
            return;
        }
        const int towards = line < m_line ? -1 : 1;
        if (m_direction == towards) {
            emit_crossing(m_horizontal ? (towards < 0 ? m_low : m_high) : (m_low + m_high) / 2);
        } else {
            // The current line is a turning point: both ends of its span.
            const bool lowFirst = m_highLast;
            emit_crossing(lowFirst ? m_low : m_high);
            m_direction = towards;
            emit_crossing(lowFirst ? m_high : m_low);
        }
        m_horizontal = false;
        m_line = line;
        m_low = m_high = x;
    }

    void emit_crossing(int64_t x) {
        if (m_emitted && std::llabs(m_line - m_lastLine) > 1) {
            const int64_t lines = m_line - m_lastLine;
            const int64_t slope = (x - m_lastX) / lines;
            const int64_t dir = lines > 0 ? 1 : -1;
            for (int64_t l = m_lastLine + dir; l != m_line; l += dir)
                add_crossing(l, m_lastX + (l - m_lastLine) * slope);
        }
        add_crossing(m_line, x);
        m_emitted = true;
        m_lastLine = m_line;
        m_lastX = x;
    }

    void add_crossing(int64_t line, int64_t x) {
        // Lines outside the shell come only from points the box check let through at its edge.
        if (line < 0 || line >= m_shell.line_count)
            xshell_glyph_error("glyph: plot_scan_cross: y > box bot");
        m_shell.AppendCrossing(static_cast<int32_t>(x), static_cast<int8_t>(-m_direction),
                               static_cast<uint8_t>(m_element), m_shell.GetLine(static_cast<int>(line)));
    }

    void close_contour() {
        m_open = false;
        // A contour that never left its start line encloses nothing.
        if (m_direction != 0) {
            extend_scan_span(m_startLineX);
            extend_scan_span(m_startX);
            if (m_direction == m_firstDirection) {
                emit_crossing((m_low + m_high) / 2);
            } else {
                const bool lowFirst = m_highLast;
                emit_crossing(lowFirst ? m_low : m_high);
                m_direction = m_firstDirection;
                emit_crossing(lowFirst ? m_high : m_low);
            }
        }
        // No current line until the next contour plots its first point: a walk that began on the
        // line this contour closed on would take its first step for a step along that line, and
        // the line would miss the next contour's crossing.
        m_line = kNoLine;
    }

    XSHELL& m_shell;
    POINT m_last{0, 0};
    bool m_started = false;
    bool m_open = false;
    int64_t m_startLine = 0, m_startX = 0, m_startLineX = 0;
    int64_t m_line = kNoLine;  // the current scan line
    int m_direction = 0, m_firstDirection = 0;
    int64_t m_low = 0, m_high = 0;
    bool m_highLast = false;
    bool m_horizontal = false;
    int m_element = 0;
    int64_t m_lastLine = 0, m_lastX = 0;
    bool m_emitted = false;
    Axis m_cx, m_cy;
    int m_k = 0;
    int64_t m_t = 0, m_step = 0;
};

}  // namespace

void scan_convert_path(const FPOLY& path, XSHELL& shell) {
    for (int i = 0; i < shell.line_count; i++)
        shell.EmptyLine(i);
    Converter(shell).Run(path);
}

namespace {

// What the sorting pass saw: whether a line holds an odd number of crossings, how many lines
// hold any and the last of them.
struct LineTally {
    bool odd = false;
    int holding = 0;
    int which = -1;
};

// Each line's crossings by x; of two at one x, the one with direction -1 first. Short lines, the
// common case, move each crossing in turn down to the first one it sorts before, swapping values
// along the links; long lines sort stably.
void SortLines(XSHELL& shell, LineTally& tally) {
    auto before = [](const XSHELL::Node& a, const XSHELL::Node& b) {
        return a.x != b.x ? a.x < b.x : a.direction < b.direction;
    };
    auto swapValues = [](XSHELL::Node& a, XSHELL::Node& b) {
        std::swap(a.x, b.x);
        std::swap(a.direction, b.direction);
        std::swap(a.tag, b.tag);
    };
    std::vector<XSHELL::Node> values;
    for (int i = 0; i < shell.line_count; i++) {
        XSHELL::Node* first = shell.GetLine(i).first;
        if (!first)
            continue;
        tally.holding++;
        tally.which = i;
        XSHELL::Node* second = first->next;
        if (!second) {
            tally.odd = true;
            continue;
        }
        if (!second->next) {
            if (before(*second, *first))
                swapValues(*first, *second);
            continue;
        }
        int n = 0;
        for (XSHELL::Node* p = first; p; p = p->next)
            n++;
        tally.odd = tally.odd || (n % 2) != 0;
        if (n <= 16) {
            for (XSHELL::Node* p = second; p; p = p->next)
                for (XSHELL::Node* q = first; q != p; q = q->next)
                    if (before(*p, *q))
                        swapValues(*p, *q);
            continue;
        }
        values.clear();
        for (XSHELL::Node* p = first; p; p = p->next)
            values.push_back(*p);
        std::stable_sort(values.begin(), values.end(), before);
        size_t k = 0;
        for (XSHELL::Node* p = first; p; p = p->next, k++) {
            p->x = values[k].x;
            p->direction = values[k].direction;
            p->tag = values[k].tag;
        }
    }
}

}  // namespace

void sort_xshell_crossings(XSHELL& shell) {
    LineTally tally;
    SortLines(shell, tally);
}

void apply_nonzero_winding(XSHELL& shell) {
    for (int i = 0; i < shell.line_count; i++) {
        XSHELL::Line& line = shell.GetLine(i);
        int winding = 0;
        XSHELL::Node* start = nullptr;
        XSHELL::Node* kept = nullptr;  // the last node kept
        for (XSHELL::Node* n = line.first; n;) {
            XSHELL::Node* next = n->next;
            const int before = winding;
            winding += n->direction == -1 ? 1 : n->direction == 1 ? -1 : 0;
            if (before == 0 && winding != 0) {
                start = n;
                if (kept)
                    kept->next = n;
                else
                    line.first = n;
                kept = n;
            } else if (before != 0 && winding == 0 && start) {
                kept->next = n;
                kept = n;
                start = nullptr;
            }
            n = next;
        }
        if (kept)
            kept->next = nullptr;
        else
            line.first = nullptr;
        line.last = kept;
        // A line whose winding never returned to 0 keeps an unpaired start, found by the pair check.
    }
}

void check_xshell_pairs(XSHELL& shell) {
    for (int i = 0; i < shell.line_count; i++) {
        int n = 0;
        for (const XSHELL::Node* p = shell.GetLine(i).first; p; p = p->next)
            n++;
        if (n % 2)
            xshell_unpaired();
    }
}

void drop_single_line(XSHELL& shell) {
    int holding = 0, which = -1;
    for (int i = 0; i < shell.line_count; i++)
        if (shell.GetLine(i).first) {
            holding++;
            which = i;
        }
    if (holding == 1)
        shell.EmptyLine(which);
}

XSHELL* build_xshell(const POLYDATA& path, D2POINT& pin, int oversampling, const D4MATRIX& matrix) {
    FPOLY f(path);
    D2POINT moved;
    pin.TransformVector(moved, matrix);
    pin = moved;
    f.Transform(matrix);
    double x0, y0, x1, y1;
    f.GetExtent(x0, y0, x1, y1);
    // Device space has y down: the box's top is the smallest y.
    const double limit = 1 << 20;
    if (!(std::fabs(x0) < limit && std::fabs(x1) < limit && std::fabs(y0) < limit && std::fabs(y1) < limit))
        xshell_glyph_error("glyph: plot_scan_cross: x > box right");
    RECT r{static_cast<LONG>(std::floor(x0)) - 3, static_cast<LONG>(std::floor(y0)) - 3,
           static_cast<LONG>(std::ceil(x1)) + 3, static_cast<LONG>(std::ceil(y1)) + 3};
    f.Offset(-r.left, -r.top);
    pin.x -= r.left;
    pin.y -= r.top;
    r = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    const int s = std::clamp(oversampling, 1, 64);
    if (s != 1) {
        f.Scale(s, s);
        pin.x *= s;
        pin.y *= s;
        r.right *= s;
        r.bottom *= s;
    }
    KPTR<XSHELL> shell = new XSHELL(static_cast<int>(r.bottom - r.top));
    shell->box = r;
    shell->pin = POINT{static_cast<LONG>(pin.x), static_cast<LONG>(pin.y)};
    scan_convert_path(f, *shell);
    // Sorted, checked for pairs and cleared of a single line in one pass over the lines.
    LineTally tally;
    SortLines(*shell, tally);
    if (tally.odd)
        xshell_unpaired();
    if (tally.holding == 1)
        shell->EmptyLine(tally.which);
    // Handed out only when the conversion succeeded; an error releases it here.
    KOBJ::AddToReferenceList(shell.Get());
    return shell.Get();
}
