/*
 * Makes and renews a self-signed certificate for serving HTTPS on this computer.
 * EnsureLoopbackCertificate keeps the files in a folder while both can be read and the certificate
 * has more than a day left; otherwise it has WriteSelfSignedCertificate replace them. It then
 * computes the pin from the certificate on disk. Each rewrite makes a new key, so the pin changes
 * with it and a client holding the old pin no longer matches.
 */
#include "donation/tls_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/crypto/crypto.h"

namespace donation {

bool WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile,
                                const std::string& commonName, const std::string& subjectAltNames, int days,
                                std::string& error) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) {
        error = "cannot make a key";
        return false;
    }
    X509* x = X509_new();
    std::string serial = platform::crypto::RandomBytes(8);
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 8, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    // Versions count from 0, so 2 means X.509 v3, which the extensions below need.
    X509_set_version(x, 2);
    // Starting an hour in the past lets peers whose clocks run a little slow accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(days) * 86400);
    X509_set_pubkey(x, key);
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // Issuer equals subject, as in any self-signed certificate. The name is copied, so the CN has
    // to be in place first.
    X509_set_issuer_name(x, n);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    bool ok = true;
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, subjectAltNames.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ok = ok && ext && X509_add_ext(x, ext, -1);
        // X509_add_ext stores a copy, so the extension is freed in either case. The signature
        // covers the extensions, which is why signing comes after the loop.
        X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
    if (ok) {
        FILE* f = fopen(keyFile.c_str(), "w");
        if (f) {
            // Limits the key file to its owner before any key bytes are written.
            fchmod(fileno(f), 0600);
            ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
            fclose(f);
        } else {
            ok = false;
        }
        if (ok) {
            f = fopen(certFile.c_str(), "w");
            ok = f && PEM_write_X509(f, x) == 1;
            if (f) fclose(f);
        }
        if (!ok) error = "cannot write " + certFile + " / " + keyFile;
    } else {
        error = "cannot sign the certificate (subject names \"" + subjectAltNames + "\")";
    }
    X509_free(x);
    EVP_PKEY_free(key);
    return ok;
}

namespace {

X509* ReadCert(const std::string& file) {
    FILE* f = fopen(file.c_str(), "r");
    if (!f) return nullptr;
    X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    return x;
}

bool KeyReadable(const std::string& file) {
    FILE* f = fopen(file.c_str(), "r");
    if (!f) return false;
    EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    fclose(f);
    EVP_PKEY_free(k);
    return k != nullptr;
}

}  // namespace

std::string PublicKeyPin(const std::string& certFile) {
    X509* x = ReadCert(certFile);
    if (!x) return {};
    unsigned char* der = nullptr;
    // With der null, i2d_PUBKEY allocates the buffer, which OPENSSL_free releases below. The hash
    // covers the encoded public key alone, so two certificates for one key would share a pin.
    int len = i2d_PUBKEY(X509_get0_pubkey(x), &der);
    std::string pin;
    if (len > 0)
        pin = "sha256//" + platform::crypto::Base64Encode(platform::crypto::Sha256(
                               std::string(reinterpret_cast<char*>(der), static_cast<size_t>(len))));
    OPENSSL_free(der);
    X509_free(x);
    return pin;
}

bool EnsureLoopbackCertificate(const std::string& dir, CertificateFiles& out, std::string& error) {
    out.certFile = dir + "/donation.crt";
    out.keyFile = dir + "/donation.key";
    bool keep = false;
    if (X509* x = ReadCert(out.certFile)) {
        time_t inADay = time(nullptr) + 86400;
        // X509_cmp_time gives 0 when it cannot read the date, so such a certificate is replaced
        // too, like one with less than a day left.
        keep = X509_cmp_time(X509_get0_notAfter(x), &inADay) > 0 && KeyReadable(out.keyFile);
        X509_free(x);
    }
    if (!keep && !WriteSelfSignedCertificate(out.certFile, out.keyFile, "mewlark-donation (this computer)",
                                             "IP:127.0.0.1,DNS:localhost", 825, error))
        return false;
    out.pin = PublicKeyPin(out.certFile);
    if (out.pin.empty()) {
        error = "cannot read " + out.certFile;
        return false;
    }
    return true;
}

}  // namespace donation
