// import_root_certificate <ca.pem>...
// Adds each PEM certificate to the machine's trusted root store (LocalMachine\ROOT). The Windows build's
// tests run it in their own Wine prefix: Schannel under Wine trusts only the system's store, not the CA
// a program hands Qt.

#include <windows.h>
// windows.h first: wincrypt.h needs its types.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: import_root_certificate <ca.pem>...\n");
        return 2;
    }
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (!store) {
        std::fprintf(stderr, "import_root_certificate: cannot open the ROOT store (%lu)\n", GetLastError());
        return 1;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DWORD size = 0;
        if (pem.empty() || !CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER,
                                                 nullptr, &size, nullptr, nullptr)) {
            std::fwprintf(stderr, L"import_root_certificate: %ls is no PEM certificate\n", argv[i]);
            ++failures;
            continue;
        }
        std::vector<BYTE> der(size);
        CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                             nullptr, nullptr);
        if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
            std::fwprintf(stderr, L"import_root_certificate: %ls not added (%lu)\n", argv[i], GetLastError());
            ++failures;
        }
    }
    CertCloseStore(store, 0);
    return failures == 0 ? 0 : 1;
}
