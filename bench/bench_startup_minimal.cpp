// The baseline of the start-up and memory benchmarks: a program that loads the Firebird client at run time
// (as the program does), attaches to the business database through the OO API, shows an empty QWizard and
// ends as soon as the wizard has painted itself.
//
//   bench_startup_minimal <connection string> <user> <password>
//
// Exit status 0 after the first paint, 1 when the client does not load or the attachment fails.

#include <dlfcn.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <QApplication>
#include <QEvent>
#include <QWizard>
#include <cstdio>

namespace {

// Quits the event loop at the first paint of the watched window.
class QuitAfterFirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QCoreApplication::exit(0);  // the loop returns as soon as this paint is done
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_startup_minimal <connection string> <user> <password>\n");
        return 2;
    }
    using namespace Firebird;
    void* client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    const auto masterOf =
        client
            ? reinterpret_cast<decltype(&fb_get_master_interface)>(dlsym(client, "fb_get_master_interface"))
            : nullptr;
    if (!masterOf) {
        std::fprintf(stderr, "bench_startup_minimal: no Firebird 3 client: %s\n", dlerror());
        return 1;
    }
    IMaster* master = masterOf();
    ThrowStatusWrapper st(master->getStatus());
    IAttachment* att = nullptr;
    try {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, argv[2]);
        dpb->insertString(&st, isc_dpb_password, argv[3]);
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1250");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        IProvider* prov = master->getDispatcher();
        att = prov->attachDatabase(&st, argv[1], dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        prov->release();
    } catch (const FbException& e) {
        char buf[1024];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        std::fprintf(stderr, "bench_startup_minimal: %s\n", buf);
        return 1;
    }

    QWizard wizard;
    QuitAfterFirstPaint filter;
    wizard.installEventFilter(&filter);
    wizard.show();
    const int status = app.exec();

    att->detach(&st);
    st.dispose();
    return status;
}
