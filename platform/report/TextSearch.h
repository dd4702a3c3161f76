// Finding a text in a laid-out report, as the preview's find bar does: any text the pages print
// (a product's code or name, a supplier, a document number, a page number).
//
// Matching. With match case off, letters match whatever their case and accents: "acem" finds
// "ACÉM", "acucar" finds "Açúcar", as an operator typing on a keyboard without dead keys expects;
// with match case on, the text must be typed as printed, case and accents alike. A match lies
// within one text of the page: a phrase printed in two boxes (two columns) is not found whole.
// Matches do not overlap ("aa" twice in "aaaa").
//
// Searching. A DocumentSearch goes through the pages in order a slice at a time, so a window stays
// live over thousands of pages, and keeps a count of matches per page only: where the matches
// of a page lie is worked out again when that page is shown. It follows a document still being
// laid out: it searches the pages complete so far and goes on as more are; once the last page is
// laid out, the pages searched before read the final page count ("Página 3 de 812") and are
// counted again for it.
#pragma once

#include "report/Document.h"

#include <QAnyStringView>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace qelta::report {

class TextMatcher {
public:
    TextMatcher() = default;
    TextMatcher(const QString& needle, bool matchCase);

    bool isEmpty() const { return needle_.empty(); }
    // The length of a match in the text searched, in UTF-16 code units (the needle's).
    int length() const { return int(needle_.size()); }
    // Where the matches in `text` start, in UTF-16 code units, in order.
    std::vector<int> starts(QAnyStringView text) const;
    int count(QAnyStringView text) const;

private:
    template <class Found> void find(QAnyStringView text, Found&& found) const;
    std::u16string needle_; // folded when the case is not matched
    bool matchCase_ = false;
    mutable std::u16string folded_; // the text searched last, folded
};

class DocumentSearch {
public:
    DocumentSearch(std::shared_ptr<const Document> document, const QString& needle,
                   bool matchCase);

    const std::shared_ptr<const Document>& document() const { return document_; }
    const TextMatcher& matcher() const { return matcher_; }
    // Searches the pages before `ready` (the pages laid out) not searched yet, for about
    // `milliseconds` (to the end when negative); true once all of them are searched.
    bool advance(int ready, qint64 milliseconds);
    // The pages searched: the first ones, in order.
    int pagesSearched() const { return int(counts_.size()); }
    // Whether every page of a complete document is searched.
    bool finished() const;
    qint64 matches() const { return total_; }
    int matchesOn(int page) const;
    // The matches on the pages searched before `page`.
    qint64 matchesBefore(int page) const;
    // The first page searched from `page` on (back from it when `backwards`) with a match; -1
    // when none.
    int pageWithMatch(int page, bool backwards) const;
    // The matches on a page in reading order: by line from the top, along a line from the left
    // (a band's texts sit on one line even when their tops differ by a hair).
    std::vector<TextSpan> matchesIn(int page) const;

private:
    int countPage(int page);
    void countFinalPageNumbers();

    // A page-number text read while the page count was not final yet.
    struct PageNumberText {
        int page;
        DrawCommand::Type type;
        QString pattern;
        int matches;
    };

    std::shared_ptr<const Document> document_;
    TextMatcher matcher_;
    std::vector<int> counts_; // matches per page searched
    qint64 total_ = 0;
    std::vector<PageNumberText> provisional_;
};

} // namespace qelta::report
