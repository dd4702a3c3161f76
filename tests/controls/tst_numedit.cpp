// The numeric edit driven by real key and mouse events on the offscreen platform, under a
// Brazilian (comma decimals, full-stop thousands) and an English locale.
#include "controls/NumEdit.h"

#include "core/FormatSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using qelta::FormatSettings;

namespace {

// Replaces the global settings. Some tests call it after the edit was built, so the edit has to
// look the separators up when it works, not when it is constructed. The change lasts until init
// sets the Brazilian locale for the next test.
void useLocale(const QString& name)
{
    qelta::formatSettings() = FormatSettings::fromLocaleName(name, name);
}

// Types `keys`: "\b" is Backspace, "^a" Ctrl+A and the like, anything else the character.
void typeKeys(QWidget* w, const QString& keys)
{
    // Each character is sent as its own key event, so the edit's filter judges one key at a time,
    // as with real typing.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        if (c == u'\b') {
            QTest::keyClick(w, Qt::Key_Backspace);
        } else if (c == u'^' && i + 1 < keys.size()) {
            // The letter after the caret sign is consumed here and turned into a key code: "^v"
            // becomes Key_A + 21, which is Key_V, with Ctrl held. A caret sign at the very end of
            // the text has no letter and is typed as itself.
            const char letter = char(keys[++i].toUpper().unicode());
            QTest::keyClick(w, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
        } else {
            QTest::keyClicks(w, QString(c));
        }
    }
}

} // namespace

// QtTest calls init and cleanup around each test function and again for each data row, so every
// case starts with a new edit at its default range, decimals and alignment.
class TestNumEdit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsValue_data();
    void readsValue();
    void filtersKeys_data();
    void filtersKeys();
    void entersWithFixedTextSelected();
    void paintsFormattedWhenUnfocused_data();
    void paintsFormattedWhenUnfocused();
    void alignsPaintedText_data();
    void alignsPaintedText();
    void paintsGreyWhenDisabled();
    void checksRangeOnLeaving_data();
    void checksRangeOnLeaving();
    void beepsWhenOutOfRangeWithoutHandler();
    void clickSelectsAllWhenUnfocused();
    void pastedLettersReadAsZero();
    void decimalsReformat();
    void fixedFormatRoundsHalfAwayFromZero_data();
    void fixedFormatRoundsHalfAwayFromZero();
    void keyPressHandlerSeesRawKey();

private:
    void focusEdit();
    void leaveEdit();

    // Owns the two edits as its child widgets; deleting it deletes them, so edit_ and other_ may
    // be used only between init and cleanup.
    QWidget* window_ = nullptr;
    TNumEdit* edit_ = nullptr;
    QLineEdit* other_ = nullptr;
};

void TestNumEdit::init()
{
    // Set before the edit is built, and also undoes the locale a previous test may have left
    // behind.
    useLocale(QStringLiteral("pt_BR.UTF-8"));
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    edit_ = new TNumEdit(window_);
    other_ = new QLineEdit(window_);
    layout->addWidget(edit_);
    layout->addWidget(other_);
    window_->show();
    window_->activateWindow();
    // A window that is not active gives its widgets no keyboard focus, and nearly everything
    // tested here hangs on focus events.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // The second edit takes the focus so that tests begin with the numeric edit unfocused and can
    // see it being entered.
    other_->setFocus();
}

void TestNumEdit::cleanup()
{
    // Dropped before the edit is deleted, because a handler set by the test refers to local
    // variables of a function that has already returned.
    edit_->onKeyPress = nullptr;
    delete window_;
    window_ = nullptr;
}

// Entering rewrites the text in its fixed form and selects it, so a test that needs a particular
// text or caret must set it after this call.
void TestNumEdit::focusEdit()
{
    edit_->setFocus(Qt::TabFocusReason);
    QVERIFY(edit_->hasFocus());
}

// Moves the focus to the other edit, which makes the numeric edit check its range. Callers then
// look at hasFocus to learn whether it let go.
void TestNumEdit::leaveEdit()
{
    other_->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents(); // a failed range check takes the focus back, queued
}

// The reader takes digits, a leading minus and the first decimal separator, and skips what else it
// meets.
void TestNumEdit::readsValue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("br-thousands") << "pt_BR"
                                  << "1.234,56" << 1234.56;
    QTest::newRow("br-negative") << "pt_BR"
                                 << "-12,5" << -12.5;
    // A minus counts only in front. Here it is skipped and the digits join up: 123, not 12 or
    // -123.
    QTest::newRow("br-inner-minus") << "pt_BR"
                                    << "12-3" << 123.0;
    // The second comma is skipped and its digit still counts as a decimal: 1,2,3 reads as 1.23.
    QTest::newRow("br-second-separator") << "pt_BR"
                                         << "1,2,3" << 1.23;
    QTest::newRow("empty") << "pt_BR"
                           << "" << 0.0;
    QTest::newRow("lone-minus") << "pt_BR"
                                << "-" << 0.0;
    QTest::newRow("letters") << "pt_BR"
                             << "abc" << 0.0;
    QTest::newRow("en-thousands") << "en_US"
                                  << "1,234.56" << 1234.56;
    // In the English locale the comma separates thousands and is skipped, so 1,5 reads as 15, not
    // 1.5.
    QTest::newRow("en-comma-skipped") << "en_US"
                                      << "1,5" << 15.0;
}

void TestNumEdit::readsValue()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    useLocale(locale);
    // Narrowed so that both sides of the comparison are doubles; QCOMPARE then allows for a tiny
    // rounding difference.
    QCOMPARE(double(TNumEdit::readValue(text)), value);
}

void TestNumEdit::filtersKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret"); // -1: select all
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<int>("beeps");

    // The first digit replaces the selected text. After 12,34 both decimals are filled and the
    // caret is at the end, so the 5 is refused with a beep.
    QTest::newRow("type-into-selected-zero") << "pt_BR" << 2 << "0,00" << -1 << "12,345"
                                             << "12,34" << 5 << 1;
    // The caret stands before the 4. With the decimals full, a digit typed inside them overwrites
    // the next one, 12,34 to 12,39, without a beep.
    QTest::newRow("overwrite-full-decimals") << "pt_BR" << 2 << "12,34" << 4 << "9"
                                             << "12,39" << 5 << 0;
    // Typing the separator right in front of the existing one just steps over it: the caret goes
    // from 2 to 3.
    QTest::newRow("no-second-separator") << "pt_BR" << 2 << "12,34" << 2 << ","
                                         << "12,34" << 3 << 0;
    // A separator typed inside whole digits turns the rest into decimals and cuts them to the
    // permitted two: 1|2345 becomes 1,23.
    QTest::newRow("separator-cuts-digits") << "pt_BR" << 2 << "12345" << 1 << ","
                                           << "1,23" << 2 << 0;
    QTest::newRow("full-stop-is-comma") << "pt_BR" << 2 << "12" << 2 << "."
                                        << "12," << 3 << 0;
    // With no decimals allowed neither separator has a place, so each of the two keys beeps.
    QTest::newRow("no-decimals-comma-beeps") << "pt_BR" << 0 << "12" << 2 << ",."
                                             << "12" << 2 << 2;
    // The minus acts on the whole number wherever the caret is. The added sign pushes the caret
    // from 5 to 6, and removing it brings the caret back.
    QTest::newRow("minus-toggles-on") << "pt_BR" << 2 << "12,00" << 5 << "-"
                                      << "-12,00" << 6 << 0;
    QTest::newRow("minus-toggles-off") << "pt_BR" << 2 << "12,00" << 5 << "--"
                                       << "12,00" << 5 << 0;
    // Zero takes no sign; the key is ignored without a beep.
    QTest::newRow("minus-on-zero") << "pt_BR" << 2 << "0,00" << 4 << "-"
                                   << "0,00" << 4 << 0;
    // With everything selected the minus starts a new number instead of toggling the sign of the
    // old one.
    QTest::newRow("minus-replaces-all") << "pt_BR" << 2 << "12,00" << -1 << "-"
                                        << "-" << 1 << 0;
    // At caret 0 the digit would land in front of the sign, so it is refused.
    QTest::newRow("digit-before-minus") << "pt_BR" << 2 << "-12,00" << 0 << "5"
                                        << "-12,00" << 0 << 1;
    QTest::newRow("letter-refused") << "pt_BR" << 2 << "12" << 2 << "a "
                                    << "12" << 2 << 2;
    // Ctrl+A counts as a refused key here: one beep, and the caret stays at 2 because nothing gets
    // selected.
    QTest::newRow("ctrl-a-refused") << "pt_BR" << 2 << "12" << 2 << "^a"
                                    << "12" << 2 << 1;
    // Backspace between the two decimals removes both of them: 12,3|4 becomes 12, and not 12,4. At
    // the end of the text, as in the next row, it removes one digit.
    QTest::newRow("backspace-in-full-decimals") << "pt_BR" << 2 << "12,34" << 4 << "\b"
                                                << "12," << 3 << 0;
    QTest::newRow("backspace-at-end") << "pt_BR" << 2 << "12,34" << 5 << "\b"
                                      << "12,3" << 4 << 0;
    QTest::newRow("en-comma-is-point") << "en_US" << 2 << "12" << 2 << ","
                                       << "12." << 3 << 0;
    // The limit follows the decimals setting: three digits fill it here, so a fourth at the end
    // beeps.
    QTest::newRow("en-full-decimals-beep") << "en_US" << 3 << "1.250" << 5 << "7"
                                           << "1.250" << 5 << 1;
}

void TestNumEdit::filtersKeys()
{
    QFETCH(QString, locale);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    QFETCH(int, beeps);
    useLocale(locale);
    // Decimals, focus and text come in this order because changing the decimals and entering both
    // reformat. Set last, a text such as "12" stays as given instead of becoming 12,00.
    edit_->setDecimals(quint8(decimals));
    focusEdit();
    edit_->setText(text);
    if (caret < 0)
        edit_->selectAll();
    else
        edit_->setCursorPosition(caret);
    // Created after the set-up, so only beeps caused by the typed keys are counted.
    QSignalSpy beeped(edit_, &TNumEdit::beeped);
    typeKeys(edit_, keys);
    QCOMPARE(edit_->text(), expected);
    QCOMPARE(edit_->cursorPosition(), expectedCaret);
    QCOMPARE(beeped.count(), beeps);
}

void TestNumEdit::entersWithFixedTextSelected()
{
    // Watches from before the focus moves, so that a signal sent twice on entering would be
    // noticed.
    QSignalSpy entered(edit_, &TNumEdit::entered);
    edit_->setText(QStringLiteral("1234,5"));
    focusEdit();
    // Entering fills up to the default two decimals, 1234,5 to 1234,50, and puts in no thousands
    // separator.
    QCOMPARE(edit_->text(), QStringLiteral("1234,50"));
    QCOMPARE(edit_->selectedText(), QStringLiteral("1234,50"));
    QCOMPARE(entered.count(), 1);
}

void TestNumEdit::paintsFormattedWhenUnfocused_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QString>("painted");
    QTest::addColumn<QString>("editing");
    QTest::newRow("br-separators") << "pt_BR" << true << "1.234,50"
                                   << "1234,50";
    QTest::newRow("br-plain") << "pt_BR" << false << "1234,50"
                              << "1234,50";
    QTest::newRow("en-separators") << "en_US" << true << "1,234.50"
                                   << "1234.50";
}

void TestNumEdit::paintsFormattedWhenUnfocused()
{
    QFETCH(QString, locale);
    QFETCH(bool, separators);
    QFETCH(QString, painted);
    QFETCH(QString, editing);
    useLocale(locale);
    // Affects only what is painted while the edit is unfocused; the text being edited has no
    // thousands separators in either setting.
    edit_->setShowSeparator(separators);
    edit_->setValue(1234.5L);
    QCOMPARE(edit_->paintedText(), painted);
    focusEdit();
    QCOMPARE(edit_->text(), editing);
}

namespace {

// Leftmost and rightmost columns holding dark (text) pixels inside the frame.
std::pair<int, int> inkExtent(const QImage& image)
{
    // Both ends start outside the picture, so an image without text gives right = -1, less than
    // left. The caller's check of right > left turns that into a clear failure.
    int left = image.width();
    int right = -1;
    // Three pixels on each side are left out, as the frame drawn there may be dark too and would
    // be taken for text.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

void TestNumEdit::alignsPaintedText_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(Qt::AlignLeft);
    QTest::newRow("right") << int(Qt::AlignRight);
    QTest::newRow("centre") << int(Qt::AlignHCenter);
}

void TestNumEdit::alignsPaintedText()
{
    QFETCH(int, alignment);
    // A fixed width gives the gap limits below a meaning: a short number leaves well over half of
    // 200 pixels empty on one side.
    edit_->setFixedWidth(200);
    edit_->setAlignment(Qt::Alignment(alignment));
    edit_->setValue(12);
    // The other edit has the focus at this point, so the picture shows the unfocused painting,
    // with no caret or selection to be mistaken for digits.
    const QImage image = edit_->grab().toImage();
    const auto [left, right] = inkExtent(image);
    QVERIFY2(right > left, "no text painted");
    const int leftGap = left;
    // Columns count from 0, hence the extra 1: with the last ink in column 190 of 200 the gap is
    // 200 - 1 - 190 = 9 pixels. Centred text may be off by up to 3.
    const int rightGap = image.width() - 1 - right;
    if (alignment == Qt::AlignLeft)
        QVERIFY(leftGap < 12 && rightGap > 100);
    else if (alignment == Qt::AlignRight)
        QVERIFY(rightGap < 12 && leftGap > 100);
    else
        QVERIFY(std::abs(leftGap - rightGap) <= 3);
}

void TestNumEdit::paintsGreyWhenDisabled()
{
    edit_->setFixedWidth(200);
    edit_->setValue(88);
    // Returns the grey level of the darkest pixel inside the frame, 0 for black and 255 for white,
    // which is the text colour where strokes are solid.
    auto darkest = [&] {
        const QImage image = edit_->grab().toImage();
        int gray = 255;
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                gray = std::min(gray, qGray(image.pixel(x, y)));
        return gray;
    };
    const int enabled = darkest();
    edit_->setEnabled(false);
    const int disabled = darkest();
    // The exact greys depend on the palette, so the test asks for dark text when enabled and at
    // least a clear step of more than 40 levels lighter when disabled. Both levels are printed on
    // failure.
    QVERIFY2(enabled < 80 && disabled > enabled + 40,
             qPrintable(QStringLiteral("%1 / %2").arg(enabled).arg(disabled)));
}

// The bounds themselves are within the range. Both bounds at zero mean no check at all, so -5
// passes.
void TestNumEdit::checksRangeOnLeaving_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("passes");
    QTest::newRow("below") << 1.0 << 10.0 << 0.0 << false;
    QTest::newRow("above") << 1.0 << 10.0 << 11.0 << false;
    QTest::newRow("low-end") << 1.0 << 10.0 << 1.0 << true;
    QTest::newRow("high-end") << 1.0 << 10.0 << 10.0 << true;
    QTest::newRow("no-range") << 0.0 << 0.0 << -5.0 << true;
    // With only the minimum set, the maximum of 0 still counts as a bound. 5 is above it, and 0 in
    // the next row is below the minimum, so neither can leave.
    QTest::newRow("min-only-5") << 5.0 << 0.0 << 5.0 << false;
    QTest::newRow("min-only-0") << 5.0 << 0.0 << 0.0 << false;
}

void TestNumEdit::checksRangeOnLeaving()
{
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(double, value);
    QFETCH(bool, passes);
    edit_->setMinValue(minValue);
    edit_->setMaxValue(maxValue);
    int outOfRange = 0;
    // With a handler set, the edit reports the failure to it and does not beep; the counts after
    // leaving check both halves of this.
    edit_->onOutOfRange = [&](TNumEdit* sender) {
        QCOMPARE(sender, edit_);
        ++outOfRange;
    };
    focusEdit();
    // Set after entering, and before the spies exist, so that they see only what leaving causes.
    edit_->setValue(value);
    QSignalSpy exited(edit_, &TNumEdit::exited);
    QSignalSpy beeped(edit_, &TNumEdit::beeped);
    leaveEdit();
    // A failed check brings the focus back and holds back exited; a passed one sends exited once
    // and does not call the handler.
    QCOMPARE(edit_->hasFocus(), !passes);
    QCOMPARE(exited.count(), passes ? 1 : 0);
    QCOMPARE(outOfRange, passes ? 0 : 1);
    QCOMPARE(beeped.count(), 0);
    // The handler refers to a local counter, and the edit lives on until cleanup, where losing the
    // focus could call it again.
    edit_->onOutOfRange = nullptr;
}

void TestNumEdit::beepsWhenOutOfRangeWithoutHandler()
{
    edit_->setMinValue(1);
    edit_->setMaxValue(10);
    focusEdit();
    edit_->setValue(20);
    QSignalSpy beeped(edit_, &TNumEdit::beeped);
    leaveEdit();
    QVERIFY(edit_->hasFocus());
    QCOMPARE(beeped.count(), 1);
    // The refused number is left selected, so the next key typed replaces it.
    QCOMPARE(edit_->selectedText(), edit_->text());
}

void TestNumEdit::clickSelectsAllWhenUnfocused()
{
    edit_->setValue(12.5L);
    // The first click enters the edit and selects everything instead of placing the caret. The
    // second, on the focused edit, is an ordinary click and clears the selection.
    QTest::mouseClick(edit_, Qt::LeftButton, {}, QPoint(5, edit_->height() / 2));
    QVERIFY(edit_->hasFocus());
    QCOMPARE(edit_->selectedText(), QStringLiteral("12,50"));
    QTest::mouseClick(edit_, Qt::LeftButton, {}, QPoint(5, edit_->height() / 2));
    QVERIFY(!edit_->hasSelectedText());
}

void TestNumEdit::pastedLettersReadAsZero()
{
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    // Reads the text back because some platforms offer no working clipboard; the test is skipped
    // there rather than failed.
    if (QApplication::clipboard()->text() != QStringLiteral("abc"))
        QSKIP("no clipboard on this platform");
    focusEdit();
    // Ctrl+V gets through where Ctrl+A is refused, and the pasted text is not filtered like typed
    // keys. Letters can therefore stand in the edit, and value() has to cope by giving 0.
    typeKeys(edit_, QStringLiteral("^v"));
    QCOMPARE(edit_->text(), QStringLiteral("abc"));
    QCOMPARE(double(edit_->value()), 0.0);
}

void TestNumEdit::decimalsReformat()
{
    edit_->setValue(1.5L);
    // Changing the decimals rewrites the text at once, without focus: 1,500 with three. With none,
    // 1.5 is a half and goes up to 2.
    edit_->setDecimals(3);
    QCOMPARE(edit_->text(), QStringLiteral("1,500"));
    edit_->setDecimals(0);
    QCOMPARE(edit_->text(), QStringLiteral("2"));
}

void TestNumEdit::fixedFormatRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("editing"); // focused: plain digits
    QTest::addColumn<QString>("painted"); // unfocused: with thousands separators
    // 0.125 is exact in binary, so this is a true half; rounding halves to the even digit would
    // give 0,12.
    QTest::newRow("0.125/2") << 0.125 << 2 << "0,13"
                             << "0,13";
    QTest::newRow("-0.125/2") << -0.125 << 2 << "-0,13"
                              << "-0,13";
    QTest::newRow("0.5/0") << 0.5 << 0 << "1"
                           << "1";
    QTest::newRow("1.5/0") << 1.5 << 0 << "2"
                           << "2";
    // Together with 0.5 and 1.5 this tells the two rules apart: half to even would give 2 here.
    QTest::newRow("2.5/0") << 2.5 << 0 << "3"
                           << "3";
    QTest::newRow("-2.5/0") << -2.5 << 0 << "-3"
                            << "-3";
    // The result is zero, and the minus of the original value must not remain in front of it.
    QTest::newRow("-0.004/2-no-sign") << -0.004 << 2 << "0,00"
                                      << "0,00";
    // Rounded on the value's first 15 significant digits, as the report's fields are: 1.005 and
    // 2.675 lie just below their halves in binary and still round up.
    QTest::newRow("1.005/2") << 1.005 << 2 << "1,01"
                             << "1,01";
    QTest::newRow("2.675/2") << 2.675 << 2 << "2,68"
                             << "2,68";
    QTest::newRow("1234.565/2") << 1234.565 << 2 << "1234,57"
                                << "1.234,57";
    QTest::newRow("1234566.5/0") << 1234566.5 << 0 << "1234567"
                                 << "1.234.567";
    // The carry runs through all the nines and adds a thirteenth whole digit, which also starts a
    // new thousands group.
    QTest::newRow("carry-into-new-digit") << 999999999999.995 << 2 << "1000000000000,00"
                                          << "1.000.000.000.000,00";
    QTest::newRow("-1e15/2") << -1e15 << 2 << "-1000000000000000,00"
                             << "-1.000.000.000.000.000,00";
    // The first 15 digits, 123456789012345 followed by 67, round to 123456789012346; the two
    // places left are filled with zeros.
    QTest::newRow("beyond-15-digits") << 12345678901234567.0 << 0 << "12345678901234600"
                                      << "12.345.678.901.234.600";
    QTest::newRow("1e20/0-plain-digits") << 1e20 << 0 << "100000000000000000000"
                                         << "100.000.000.000.000.000.000";
}

// The same rounding the module's number formats use, so a value reads alike in the edit and in
// the report; Brazilian separators.
void TestNumEdit::fixedFormatRoundsHalfAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, editing);
    QFETCH(QString, painted);
    edit_->setDecimals(quint8(decimals));
    edit_->setValue(value);
    // The painted form is checked first, while the edit is unfocused; focusEdit then brings up the
    // plain form.
    QCOMPARE(edit_->paintedText(), painted);
    focusEdit();
    QCOMPARE(edit_->text(), editing);
}

void TestNumEdit::keyPressHandlerSeesRawKey()
{
    QList<QChar> seen;
    // The key comes by reference and before the filter, so the handler can replace it: x becomes 7
    // and is accepted. It sees the full stop as typed; only afterwards does the edit turn it into
    // the Brazilian comma.
    edit_->onKeyPress = [&](QChar& k) {
        seen << k;
        if (k == u'x')
            k = u'7';
    };
    focusEdit();
    typeKeys(edit_, QStringLiteral("x."));
    QCOMPARE(seen, (QList<QChar>{u'x', u'.'}));
    QCOMPARE(edit_->text(), QStringLiteral("7,"));
}

// The macro creates the application object that the windows, the clipboard and the focus handling
// rely on.
QTEST_MAIN(TestNumEdit)
#include "tst_numedit.moc"
