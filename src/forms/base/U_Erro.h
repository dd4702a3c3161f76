// TF_Erro: the module's error window. Translate is the exception hook of the module's application
// object: it shows the database's readable text for an error (the raw text stays available to the
// technician through the copy command), or, for an online-accounting failure, records the
// accounting inconsistencies, lists them when there are any and clears them again.
//
// Two choices of this window's own: when the translation itself fails (the database cannot be
// reached for the message, say), the raw message is shown in the same window and the failure is
// added to the technical text; an error raised while the window is shown waits in a queue and is
// shown, in its turn, as soon as the operator has closed the window.
#pragma once

#include <QDialog>
#include <QStringList>
#include <exception>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    // The exception hook. Returns when the operator has closed the window (or the inconsistency
    // list); every error queued meanwhile has been shown by then too. Never throws.
    void Translate(QObject* Sender, const std::exception& E);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    // The exact text the copy command puts on the clipboard.
    QString textoCopia() const;

    QLabel* Image1;
    QLabel* Image2;
    QPlainTextEdit* Memo1;
    QToolButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    // The raw message of the last error shown.
    QString sMensagemTecnica;

private:
    void buildWindow();
    void buildMenu();
    void traduzir(const QString& mensagem);
    void processarContabilizacao();
    void mostrarMensagem(const QString& mensagem);
    void mostrarSemTraducao(const QString& mensagem, const QString& falha);
    void exibir();
    void centreOverModule();

    bool showing_ = false;
    QStringList pending_;
};

// The shared instance, created at start-up and freed by LibExit.
extern TF_Erro* F_Erro;
