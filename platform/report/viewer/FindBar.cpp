// The find bar's moves. A move (the first match from the page shown, the next, the one before)
// is tried as soon as it is asked for and again after every slice of the search until it can be
// made: a move past the matches found so far waits while pages are still to be searched or laid
// out, and goes round the report's end only once nothing more can come. Highlights are painted
// into the viewer's page image over what the page printed, multiplied, so that the text stays
// black on the colour; the page is painted anew when they change.
#include "report/viewer/FindBar.h"

#include "report/viewer/Viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace qelta::report {

namespace {
// A slice of the search: the window repaints and answers between two.
constexpr qint64 SliceMilliseconds = 20;
// How often a search that has caught up with the layout looks for more pages.
constexpr int LayoutPollMilliseconds = 50;
const QColor MatchColour(255, 236, 90);    // every match on the page
const QColor CurrentColour(255, 150, 40);  // the match shown
const QColor NoMatchColour(255, 210, 210); // the field, when nothing matches

QToolButton* barButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // the keyboard stays in the field
    return b;
}

bool sameSpan(const TextSpan& a, const TextSpan& b)
{
    return a.command == b.command && a.from == b.from && a.length == b.length;
}
} // namespace

FindBar::FindBar(Viewer* viewer, QWidget* parent)
    : QWidget(parent)
    , viewer_(viewer)
    , label_(new QLabel(this))
    , field_(new QLineEdit(this))
    , previous_(barButton(this))
    , next_(barButton(this))
    , matchCase_(new QCheckBox(this))
    , count_(new QLabel(this))
    , note_(new QLabel(this))
    , close_(barButton(this))
    , timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("FindBar"));
    field_->setObjectName(QStringLiteral("FindField"));
    field_->setClearButtonEnabled(true);
    field_->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    label_->setBuddy(field_);
    previous_->setArrowType(Qt::UpArrow);
    next_->setArrowType(Qt::DownArrow);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    count_->setMinimumWidth(fontMetrics().averageCharWidth() * 18);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    row->addWidget(label_);
    row->addWidget(field_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(matchCase_);
    row->addSpacing(8);
    row->addWidget(count_);
    row->addWidget(note_, 1);
    row->addWidget(close_);
    setTexts(texts_);

    field_->installEventFilter(this);
    matchCase_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, &FindBar::restart);
    connect(matchCase_, &QCheckBox::toggled, this, &FindBar::restart);
    connect(previous_, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next_, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close_, &QToolButton::clicked, this, &FindBar::dismiss);
    connect(timer_, &QTimer::timeout, this, &FindBar::step);
    viewer_->paintOver = [this](QPainter& painter, int page, double dotsPerMm) {
        paintHighlights(painter, page, dotsPerMm);
    };
    hide();
}

FindBar::~FindBar()
{
    if (viewer_)
        viewer_->paintOver = nullptr;
}

void FindBar::setTexts(const FindBarTexts& texts)
{
    texts_ = texts;
    label_->setText(texts.label);
    field_->setToolTip(texts.fieldHint);
    matchCase_->setText(texts.matchCase);
    matchCase_->setToolTip(texts.matchCaseHint);
    previous_->setToolTip(texts.previous);
    next_->setToolTip(texts.next);
    close_->setToolTip(texts.close);
    showCount();
}

void FindBar::open()
{
    if (isHidden()) {
        QWidget* focused = QApplication::focusWidget();
        focusBefore_ = focused && !isAncestorOf(focused) ? focused : nullptr;
        show();
    }
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
    if (!search_)
        restart();
}

void FindBar::dismiss()
{
    if (isHidden())
        return;
    timer_->stop();
    search_.reset();
    current_ = {};
    pending_ = Move::None;
    shownPage_ = -1;
    note_->clear();
    // The keyboard goes back before the bar hides, or Qt hands it to the next control in turn.
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    hide();
    if (viewer_)
        viewer_->repaintPage(); // without the highlights
    showCount();
    emit changed();
}

void FindBar::restart()
{
    timer_->stop();
    current_ = {};
    note_->clear();
    search_.reset();
    pending_ = Move::None;
    if (!field_->text().isEmpty() && !isHidden() && viewer_) {
        search_ = std::make_unique<DocumentSearch>(viewer_->document(), field_->text(),
                                                   matchCase_->isChecked());
        // Paged away since the bar last showed a match: the find starts from the page shown.
        if (viewer_->absolutePageNo() - 1 != shownPage_)
            origin_ = std::max(0, viewer_->absolutePageNo() - 1);
        pending_ = Move::First;
    }
    step();
    // The page shown loses the old text's highlights and shows the new one's, whether or not
    // the first match is on it.
    if (current_.page < 0 && viewer_)
        viewer_->repaintPage();
}

void FindBar::step()
{
    if (!search_ || !viewer_) {
        timer_->stop();
        showCount();
        emit changed();
        return;
    }
    if (viewer_->document() != search_->document()) {
        // The viewer shows another document (the report laid out again): search it instead.
        search_ = std::make_unique<DocumentSearch>(viewer_->document(), field_->text(),
                                                   matchCase_->isChecked());
        current_ = {};
        origin_ = std::max(0, viewer_->absolutePageNo() - 1);
        pending_ = Move::First;
    }
    search_->advance(viewer_->pageCount(), SliceMilliseconds);
    settle();
    if (search_->pagesSearched() < viewer_->pageCount()) {
        timer_->start(0);
    } else if (moreMayCome()) {
        timer_->start(LayoutPollMilliseconds);
    } else {
        timer_->stop();
    }
    showCount();
    emit changed();
}

void FindBar::settle()
{
    if (pending_ != Move::None && tryMove(pending_))
        pending_ = Move::None;
}

bool FindBar::moreMayCome() const
{
    if (!search_ || !viewer_)
        return false;
    const auto& document = search_->document();
    return viewer_->generating() || search_->pagesSearched() < viewer_->pageCount() ||
           (document && document->complete() && !search_->finished());
}

void FindBar::findNext()
{
    ask(Move::Next);
}

void FindBar::findPrevious()
{
    ask(Move::Previous);
}

void FindBar::ask(Move move)
{
    if (!search_) {
        restart();
        return;
    }
    if (pending_ == Move::First)
        return; // the first match is still being looked for
    // Paged away from the match shown: the move starts from the page shown.
    if (current_.page >= 0 && current_.page != viewer_->absolutePageNo() - 1) {
        current_ = {};
        origin_ = viewer_->absolutePageNo() - 1;
    }
    note_->clear();
    pending_ = tryMove(move) ? Move::None : move;
    step();
}

// Makes the move if it can be made now; false when it waits for pages to be searched. A text
// typed on after Enter went to a match is looked for from that match's page.
bool FindBar::tryMove(Move move)
{
    const bool made = makeMove(move);
    if (made && move != Move::First && current_.page >= 0)
        origin_ = current_.page;
    return made;
}

bool FindBar::makeMove(Move move)
{
    if (!search_ || search_->matcher().isEmpty())
        return true;
    const bool last = !moreMayCome(); // every page searched: a move may go round
    const int searched = search_->pagesSearched();
    const auto matchesOnPage = [&](int page) { return int(search_->matchesIn(page).size()); };
    if (move == Move::First || (move == Move::Next && current_.page < 0)) {
        int page = search_->pageWithMatch(origin_, false);
        if (page >= 0) {
            showMatch(page, 0, {});
            return true;
        }
        if (!last)
            return false;
        page = search_->pageWithMatch(0, false);
        if (page >= 0)
            showMatch(page, 0, texts_.wrappedToStart);
        return true; // nothing matches: nothing to wait for
    }
    if (move == Move::Next) {
        if (current_.index + 1 < matchesOnPage(current_.page)) {
            showMatch(current_.page, current_.index + 1, {});
            return true;
        }
        int page = search_->pageWithMatch(current_.page + 1, false);
        if (page < 0 && !last)
            return false;
        const bool round = page < 0;
        if (round)
            page = search_->pageWithMatch(0, false);
        if (page >= 0)
            showMatch(page, 0, round ? texts_.wrappedToStart : QString());
        return true;
    }
    // Previous: the pages before the match shown are searched already; going round needs the
    // last match, which is the last found so far once the search has caught up with the layout
    // (the count says more may come).
    if (current_.page >= 0 && current_.index > 0) {
        showMatch(current_.page, current_.index - 1, {});
        return true;
    }
    int page = search_->pageWithMatch(current_.page >= 0 ? current_.page - 1 : origin_, true);
    if (page >= 0) {
        showMatch(page, matchesOnPage(page) - 1, {});
        return true;
    }
    if (!last && searched < viewer_->pageCount())
        return false;
    page = search_->pageWithMatch(searched - 1, true);
    if (page >= 0)
        showMatch(page, matchesOnPage(page) - 1, texts_.wrappedToEnd);
    return true;
}

void FindBar::showMatch(int page, int index, const QString& note)
{
    const std::vector<TextSpan> spans = search_->matchesIn(page);
    if (spans.empty())
        return;
    index = std::clamp(index, 0, int(spans.size()) - 1);
    current_ = {page, index, spans[size_t(index)]};
    shownPage_ = page;
    note_->setText(note);
    currentHighlight_ = {};
    if (viewer_->absolutePageNo() != page + 1)
        viewer_->gotoPage(page + 1);
    else
        viewer_->repaintPage();
    if (viewer_->absolutePageNo() == page + 1 && !currentHighlight_.isEmpty() && dotsPerMm_ > 0)
        viewer_->showArea(QRectF(currentHighlight_.topLeft() / dotsPerMm_,
                                 currentHighlight_.size() / dotsPerMm_));
}

qint64 FindBar::currentNumber() const
{
    if (!search_ || current_.page < 0)
        return 0;
    return search_->matchesBefore(current_.page) + current_.index + 1;
}

bool FindBar::settled() const
{
    return pending_ == Move::None && !moreMayCome();
}

void FindBar::showCount()
{
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, QApplication::palette(field_).color(QPalette::Base));
    count_->setToolTip(QString());
    if (!search_ || search_->matcher().isEmpty()) {
        count_->clear();
        field_->setPalette(palette);
        return;
    }
    const bool more = moreMayCome();
    const QString total = QString::number(search_->matches()) + (more ? texts_.more : QString());
    if (more)
        count_->setToolTip(texts_.moreHint);
    if (current_.page >= 0)
        count_->setText(texts_.position.arg(currentNumber()).arg(total));
    else if (more)
        count_->setText(texts_.searching);
    else if (search_->matches() == 0)
        count_->setText(texts_.none);
    else
        count_->setText(texts_.position.arg(QStringLiteral("-"), total));
    if (pending_ != Move::None && current_.page >= 0)
        note_->setText(texts_.searching);
    if (!more && search_->matches() == 0)
        palette.setColor(QPalette::Base, NoMatchColour);
    field_->setPalette(palette);
}

void FindBar::paintHighlights(QPainter& painter, int page, double dotsPerMm)
{
    highlights_.clear();
    currentHighlight_ = {};
    dotsPerMm_ = dotsPerMm;
    if (!search_ || isHidden() || !viewer_ || search_->document() != viewer_->document() ||
        !search_->document())
        return;
    const std::vector<TextSpan> spans = search_->matchesIn(page);
    if (spans.empty())
        return;
    highlights_ = search_->document()->spanRects(page, spans, painter.device(), dotsPerMm);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < spans.size(); ++i) {
        const bool current = page == current_.page && sameSpan(spans[i], current_.span);
        painter.fillRect(highlights_[i], current ? CurrentColour : MatchColour);
        if (current)
            currentHighlight_ = highlights_[i];
    }
    painter.restore();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_ && watched != matchCase_)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool esc = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (event->type() == QEvent::ShortcutOverride) {
        // Esc in the bar is the bar's: the window's own Esc (closing it) must not see it.
        if (esc || enter) {
            event->accept();
            return true;
        }
        return false;
    }
    if (esc) {
        dismiss();
        return true;
    }
    if (enter) {
        (key->modifiers() & Qt::ShiftModifier) ? findPrevious() : findNext();
        return true;
    }
    return false;
}

} // namespace qelta::report
