// The progress display and the waiting it does. The worker thread only ever runs the database
// work it is given; everything that touches a widget stays on this thread.
#include "forms/base/U_Progresso.h"

#include "core/Cancelled.h"
#include "db/Cancel.h"
#include "lang/LangDispatcher.h"
#include "report/Report.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Portuguese, Spanish, English.
struct Textos {
    const char* dataBase;
    const char* consulta;
    const char* paginas;
    const char* impressao;
    const char* cancelar;
    const char* titulo;
};
const Textos TextosIdioma[3] = {
    {"Gerando o estoque na data base...", "Consultando o estoque...",
     "Montando as páginas: página %1", "Imprimindo: página %1 de %2", "Cancelar", "Aguarde"},
    {"Generando el stock en la fecha base...", "Consultando el stock...",
     "Armando las páginas: página %1", "Imprimiendo: página %1 de %2", "Cancelar", "Espere"},
    {"Generating the stock at the base date...", "Querying the stock...",
     "Laying out pages: page %1", "Printing: page %1 of %2", "Cancel", "Please wait"},
};

// A slice of layout between two looks at the event loop.
constexpr qint64 FatiaMilissegundos = 30;
// How often a cancel is repeated while the worker is still in its statement.
constexpr int VigiaMilissegundos = 20;

// The busy cursor for as long as the database works.
struct CursorOcupado {
    CursorOcupado() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TF_Progresso::TF_Progresso(QWidget* owner, int language)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , idioma_(qelta::lang::textIndex(language)) {
    setObjectName(QStringLiteral("F_Progresso"));
    setWindowModality(Qt::WindowModal);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    const Textos& t = TextosIdioma[idioma_];
    setWindowTitle(QString::fromUtf8(t.titulo));
    lblEtapa = new QLabel(this);
    QFont bold = lblEtapa->font();
    bold.setBold(true);
    lblEtapa->setFont(bold);
    QPalette navy = lblEtapa->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblEtapa->setPalette(navy);
    Barra = new QProgressBar(this);
    Barra->setRange(0, 0); // busy: no stage knows its end in advance but the printing
    Barra->setTextVisible(false);
    Barra->setFixedHeight(14);
    btnCancelar = new QPushButton(QString::fromUtf8(t.cancelar), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    btnCancelar->setCursor(Qt::ArrowCursor);
    connect(btnCancelar, &QPushButton::clicked, this, &TF_Progresso::cancela);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(lblEtapa);
    layout->addWidget(Barra);
    layout->addWidget(btnCancelar, 0, Qt::AlignHCenter);
    setFixedSize(320, 100);
    atualiza();
}

TF_Progresso::~TF_Progresso() = default;

void TF_Progresso::mostra() {
    show();
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_Progresso::etapa(Etapa etapa, int pagina, int total) {
    etapa_ = etapa;
    const Textos& t = TextosIdioma[idioma_];
    switch (etapa) {
    case Etapa::DataBase: lblEtapa->setText(QString::fromUtf8(t.dataBase)); break;
    case Etapa::Consulta: lblEtapa->setText(QString::fromUtf8(t.consulta)); break;
    case Etapa::Paginas: lblEtapa->setText(QString::fromUtf8(t.paginas).arg(pagina)); break;
    case Etapa::Impressao:
        lblEtapa->setText(QString::fromUtf8(t.impressao).arg(pagina).arg(total));
        break;
    }
    if (etapa == Etapa::Impressao && total > 0) {
        Barra->setRange(0, total);
        Barra->setValue(pagina);
    } else {
        Barra->setRange(0, 0);
    }
}

void TF_Progresso::atualiza() {
    etapa(etapa_);
}

void TF_Progresso::cancela() {
    cancelado_ = true;
    btnCancelar->setEnabled(false);
}

void TF_Progresso::verificaCancelamento() const {
    if (cancelado_)
        throw qelta::Cancelled();
}

void TF_Progresso::reject() {
    cancela();
}

void TF_Progresso::closeEvent(QCloseEvent* event) {
    // The run closes the display when it ends; the operator's close box asks for the cancel.
    if (event->spontaneous()) {
        event->ignore();
        cancela();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_Progresso::executa(qelta::db::Database* database, std::function<void()> trabalho) {
    verificaCancelamento();
    const CursorOcupado cursor;
    QEventLoop espera;
    std::exception_ptr falha;
    std::thread worker([&] {
        try {
            trabalho();
        } catch (...) {
            falha = std::current_exception();
        }
        QMetaObject::invokeMethod(&espera, [&espera] { espera.quit(); }, Qt::QueuedConnection);
    });
    // The cancel is repeated: one landing in the instant before a statement starts is lost.
    QTimer vigia;
    vigia.setInterval(VigiaMilissegundos);
    connect(&vigia, &QTimer::timeout, &espera, [&] {
        if (cancelado_ && database)
            qelta::db::cancelRunning(*database);
    });
    vigia.start();
    espera.exec();
    worker.join();
#if defined(__GLIBC__)
    // The worker's statement sorted and grouped in its own malloc arena, which keeps what it
    // freed for a thread that will not come back: handed back before the pages are laid out.
    malloc_trim(0);
#endif
    if (falha) {
        try {
            std::rethrow_exception(falha);
        } catch (const qelta::Error&) {
            // A statement stopped by the cancel may report itself in the database's own words
            // (a driver without a cancel state): the operator asked for it, so it is the cancel.
            verificaCancelamento();
            throw;
        }
    }
    verificaCancelamento();
}

std::shared_ptr<const qelta::report::Document> TF_Progresso::diagrama(
    qelta::report::Report& report) {
    verificaCancelamento();
    etapa(Etapa::Paginas, 1);
    QCoreApplication::processEvents();
    const std::unique_ptr<qelta::report::LayoutRun> run = report.startLayout();
    while (!run->advance(FatiaMilissegundos)) {
        etapa(Etapa::Paginas, run->pages() + 1);
        QCoreApplication::processEvents();
        verificaCancelamento();
    }
    verificaCancelamento();
    return run->document();
}

void TF_Progresso::imprime(qelta::report::Report& report, QPrinter& printer,
                           std::shared_ptr<const qelta::report::Document> pages) {
    verificaCancelamento();
    qelta::report::PrintJob job(report, printer, std::move(pages));
    etapa(Etapa::Impressao, 1, job.total());
    QCoreApplication::processEvents();
    while (job.printNext()) {
        etapa(Etapa::Impressao, std::min(job.printed() + 1, job.total()), job.total());
        QCoreApplication::processEvents();
        if (cancelado_) {
            job.abort();
            throw qelta::Cancelled();
        }
    }
    job.finish();
}
