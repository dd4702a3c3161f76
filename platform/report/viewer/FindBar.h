// The find bar of a report viewer: a field for any text the pages print (a product's code or
// name, a supplier, a document), a match-case box, previous and next, the match shown as "3 de 12"
// and a note when the search went round the report's end.
//
// Typing searches from the page shown on: the first match there or after it is shown, and every
// match on the page shown is highlighted (the current one in a colour of its own). Enter goes to
// the next match, Shift+Enter to the one before, across pages and round the report's ends; Esc
// hides the bar (only the bar) and gives the keyboard back to where it was. Match case off
// ignores case and accents (TextSearch.h).
//
// The pages are searched a slice at a time from the event loop, so the window stays live over
// thousands of pages, and while the viewer still lays the report out the bar searches the pages
// there are and goes on as more come: the count then reads "3 de 12+", and going past the last
// match found waits for the pages to come rather than going round.
#pragma once

#include "report/TextSearch.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace qelta::report {

class Viewer;

// The bar's texts, in the operator's language.
struct FindBarTexts {
    QString label = QStringLiteral("Localizar:");
    QString fieldHint = QStringLiteral("Texto a localizar nas páginas: código, produto, "
                                       "fornecedor, documento...");
    QString matchCase = QStringLiteral("Diferenciar maiúsculas e minúsculas");
    QString matchCaseHint = QStringLiteral("Marcado, o texto deve estar como impresso, com "
                                           "maiúsculas e acentos; desmarcado, \"acem\" localiza "
                                           "\"ACÉM\"");
    QString previous = QStringLiteral("Ocorrência anterior (Shift+Enter)");
    QString next = QStringLiteral("Próxima ocorrência (Enter)");
    QString close = QStringLiteral("Fechar a barra (Esc)");
    QString position = QStringLiteral("%1 de %2"); // the match shown of all found
    QString more = QStringLiteral("+");            // after the count while pages are laid out
    QString moreHint = QStringLiteral("O relatório ainda está sendo gerado: mais ocorrências "
                                      "podem vir nas próximas páginas");
    QString searching = QStringLiteral("Procurando...");
    QString none = QStringLiteral("Nenhuma ocorrência");
    QString wrappedToStart = QStringLiteral("Fim do relatório, continuando do início");
    QString wrappedToEnd = QStringLiteral("Início do relatório, continuando do fim");
};

class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(Viewer* viewer, QWidget* parent);
    ~FindBar() override;

    void setTexts(const FindBarTexts& texts);
    // Shows the bar with the keyboard in its field, its text selected (Ctrl+F).
    void open();
    // Hides the bar and its highlights; the keyboard goes back where it was before open().
    void dismiss();
    void findNext();
    void findPrevious();

    QLineEdit* field() const { return field_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* closeButton() const { return close_; }
    QLabel* countLabel() const { return count_; }
    QLabel* noteLabel() const { return note_; }

    // The match shown: its page (1-based) and its number among all found, 0 when none; where
    // it lies on its page.
    int currentPage() const { return current_.page + 1; }
    qint64 currentNumber() const;
    TextSpan currentSpan() const { return current_.span; }
    // The search under way (nullptr with the field empty or the bar hidden).
    const DocumentSearch* search() const { return search_.get(); }
    // Whether nothing is left to search and no move waits for pages still to come.
    bool settled() const;
    // The highlights last painted, in the dots of the viewer's page image; the current one's.
    const std::vector<QRectF>& highlights() const { return highlights_; }
    QRectF currentHighlight() const { return currentHighlight_; }

signals:
    // A match was shown, or the count or the note changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Move { None, First, Next, Previous };
    struct Match {
        int page = -1; // 0-based
        int index = -1; // among the page's matches in reading order
        TextSpan span;
    };

    void restart();
    void ask(Move move);
    void step();
    void settle();
    bool tryMove(Move move);
    bool makeMove(Move move);
    void showMatch(int page, int index, const QString& note);
    bool moreMayCome() const;
    void showCount();
    void paintHighlights(QPainter& painter, int page, double dotsPerMm);

    QPointer<Viewer> viewer_;
    FindBarTexts texts_;
    QLabel* label_;
    QLineEdit* field_;
    QToolButton* previous_;
    QToolButton* next_;
    QCheckBox* matchCase_;
    QLabel* count_;
    QLabel* note_;
    QToolButton* close_;
    QTimer* timer_;
    QPointer<QWidget> focusBefore_;

    std::unique_ptr<DocumentSearch> search_;
    Match current_;
    Move pending_ = Move::None;
    // The page a find starts from: the page shown when the operator began typing, or the page of
    // the match Enter went to; typing on keeps it, so a longer text is looked for from there too.
    int origin_ = 0;
    int shownPage_ = -1; // the page the bar went to last
    std::vector<QRectF> highlights_;
    QRectF currentHighlight_;
    double dotsPerMm_ = 0; // of the page image last painted
};

} // namespace qelta::report
