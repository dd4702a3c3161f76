// Matching by folding: the text and the needle are both turned into a form where what should
// match is equal (lower case, accents dropped) and compared as plain strings. The folding keeps
// one UTF-16 code unit for one, so where a match starts in the folded text is where it starts in
// the printed one, and its length is the needle's. A packed page's texts arrive as the UTF-8 they
// were packed to and are decoded straight into the folded buffer: no string is made per text.
#include "report/TextSearch.h"

#include <QChar>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace qelta::report {

namespace {

// Every code unit of the Basic Multilingual Plane folded: its canonical decomposition's base
// letter ("É" to "E", "ç" to "c", "ǖ" to "u"), in Unicode's case folding. Surrogates stay as they
// are: what lies beyond the plane matches only as typed.
std::array<char16_t, 0x10000> buildFoldTable()
{
    std::array<char16_t, 0x10000> table{};
    for (char32_t u = 0; u < 0x10000; ++u) {
        QChar c{char16_t(u)};
        if (!c.isSurrogate()) {
            while (c.decompositionTag() == QChar::Canonical) {
                const QString parts = c.decomposition();
                if (parts.isEmpty() || parts.at(0) == c)
                    break;
                c = parts.at(0);
            }
            c = c.toCaseFolded();
        }
        table[u] = c.unicode();
    }
    return table;
}

const std::array<char16_t, 0x10000>& foldTable()
{
    static const std::array<char16_t, 0x10000> table = buildFoldTable();
    return table;
}

// Appends `text` to `out` as UTF-16, each unit mapped through `map` (nullptr: as it is). UTF-8
// that is not well formed decodes as Qt decodes it, one replacement character a bad byte.
void appendUtf8(std::u16string& out, QUtf8StringView utf8, const char16_t* map)
{
    const auto put = [&](char16_t u) { out.push_back(map ? map[u] : u); };
    const auto* at = reinterpret_cast<const uchar*>(utf8.data());
    const auto* end = at + utf8.size();
    while (at < end) {
        if (*at < 0x80) {
            put(*at++);
            continue;
        }
        // Accented letters take two bytes, other signs of the plane three; anything else (four
        // bytes, or bytes out of place) is left to Qt's decoder.
        const auto* start = at++;
        while (at < end && (*at & 0xC0) == 0x80)
            ++at;
        const auto size = at - start;
        if (size == 2 && *start >= 0xC2 && *start < 0xE0) {
            put(char16_t((start[0] & 0x1F) << 6 | (start[1] & 0x3F)));
            continue;
        }
        if (size == 3 && *start >= 0xE0 && *start < 0xF0) {
            const char16_t u = char16_t((start[0] & 0x0F) << 12 | (start[1] & 0x3F) << 6 |
                                        (start[2] & 0x3F));
            if (u >= 0x800 && !QChar::isSurrogate(u)) {
                put(u);
                continue;
            }
        }
        const QString decoded = QString::fromUtf8(reinterpret_cast<const char*>(start), size);
        for (const QChar c : decoded)
            put(c.unicode());
    }
}

// Appends `text` to `out` as UTF-16, each unit mapped through `map` (nullptr: as it is). UTF-8
// that is not well formed decodes as Qt decodes it, one replacement character a bad byte.
void appendFolded(std::u16string& out, QAnyStringView text, const char16_t* map)
{
    text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            for (const QChar c : view)
                out.push_back(map ? map[c.unicode()] : c.unicode());
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            for (const char c : view)
                out.push_back(map ? map[uchar(c)] : char16_t(uchar(c)));
        } else {
            appendUtf8(out, view, map);
        }
    });
}

} // namespace

TextMatcher::TextMatcher(const QString& needle, bool matchCase)
    : matchCase_(matchCase)
{
    appendFolded(needle_, needle, matchCase ? nullptr : foldTable().data());
}

template <class Found> void TextMatcher::find(QAnyStringView text, Found&& found) const
{
    if (needle_.empty() || text.size() < qsizetype(needle_.size()))
        return;
    folded_.clear();
    appendFolded(folded_, text, matchCase_ ? nullptr : foldTable().data());
    const std::u16string_view haystack(folded_);
    for (size_t at = haystack.find(needle_); at != std::u16string_view::npos;
         at = haystack.find(needle_, at + needle_.size()))
        found(int(at));
}

std::vector<int> TextMatcher::starts(QAnyStringView text) const
{
    std::vector<int> out;
    find(text, [&](int at) { out.push_back(at); });
    return out;
}

int TextMatcher::count(QAnyStringView text) const
{
    int n = 0;
    find(text, [&](int) { ++n; });
    return n;
}

DocumentSearch::DocumentSearch(std::shared_ptr<const Document> document, const QString& needle,
                               bool matchCase)
    : document_(std::move(document))
    , matcher_(needle, matchCase)
{
}

bool DocumentSearch::advance(int ready, qint64 milliseconds)
{
    if (!document_)
        return true;
    ready = std::min(ready, document_->pageCount());
    QElapsedTimer watch;
    watch.start();
    while (pagesSearched() < ready) {
        const int page = pagesSearched();
        counts_.push_back(matcher_.isEmpty() ? 0 : countPage(page));
        total_ += counts_.back();
        if (milliseconds >= 0 && watch.elapsed() >= milliseconds)
            break;
    }
    if (document_->complete() && !provisional_.empty())
        countFinalPageNumbers();
    return pagesSearched() >= ready;
}

int DocumentSearch::countPage(int page)
{
    const bool final = document_->complete();
    int n = 0;
    document_->visitTexts(page, [&](const Document::PrintedText& t) {
        const int here = matcher_.count(t.text);
        n += here;
        if (!final && (t.type == DrawCommand::Type::PageCount ||
                       t.type == DrawCommand::Type::PageDescription))
            provisional_.push_back({page, t.type, t.stored.toString(), here});
    });
    return n;
}

// The pages searched while the count was "..." print the final count now.
void DocumentSearch::countFinalPageNumbers()
{
    for (const PageNumberText& t : provisional_) {
        DrawCommand c;
        c.type = t.type;
        c.text = t.pattern;
        const int now = matcher_.count(document_->pageValue(c, t.page));
        counts_[size_t(t.page)] += now - t.matches;
        total_ += now - t.matches;
    }
    provisional_.clear();
}

bool DocumentSearch::finished() const
{
    return !document_ ||
           (document_->complete() && provisional_.empty() &&
            pagesSearched() >= document_->pageCount());
}

int DocumentSearch::matchesOn(int page) const
{
    return page >= 0 && page < pagesSearched() ? counts_[size_t(page)] : 0;
}

qint64 DocumentSearch::matchesBefore(int page) const
{
    page = std::clamp(page, 0, pagesSearched());
    qint64 n = 0;
    for (int i = 0; i < page; ++i)
        n += counts_[size_t(i)];
    return n;
}

int DocumentSearch::pageWithMatch(int page, bool backwards) const
{
    if (backwards) {
        for (int i = std::min(page, pagesSearched() - 1); i >= 0; --i)
            if (counts_[size_t(i)] > 0)
                return i;
        return -1;
    }
    for (int i = std::max(page, 0); i < pagesSearched(); ++i)
        if (counts_[size_t(i)] > 0)
            return i;
    return -1;
}

std::vector<TextSpan> DocumentSearch::matchesIn(int page) const
{
    struct Placed {
        TextSpan span;
        QRectF box;
    };
    std::vector<Placed> placed;
    if (!document_ || matcher_.isEmpty() || page < 0 || page >= document_->pageCount())
        return {};
    document_->visitTexts(page, [&](const Document::PrintedText& t) {
        for (const int at : matcher_.starts(t.text))
            placed.push_back({{t.command, at, matcher_.length()}, t.box});
    });
    // Lines from the top: a text starts a new line when its top lies below the top of the line's
    // first text by more than half that one's height. Along a line, from the left; within one
    // text, in its order (a memo's lines one after the other).
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.box.top() < b.box.top(); });
    std::vector<int> line(placed.size());
    for (size_t i = 0, first = 0; i < placed.size(); ++i) {
        const QRectF& start = placed[first].box;
        if (placed[i].box.top() > start.top() + std::max(start.height(), 0.5) / 2)
            first = i;
        line[i] = int(first);
    }
    std::vector<size_t> order(placed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Placed& p = placed[a];
        const Placed& q = placed[b];
        return std::tuple(line[a], p.box.left(), p.span.command, p.span.from) <
               std::tuple(line[b], q.box.left(), q.span.command, q.span.from);
    });
    std::vector<TextSpan> spans;
    spans.reserve(order.size());
    for (const size_t i : order)
        spans.push_back(placed[i].span);
    return spans;
}

} // namespace qelta::report
