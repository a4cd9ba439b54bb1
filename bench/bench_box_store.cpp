// The box store against the raw cost of the same bytes through AES-256-CBC alone (OpenSSL, one
// context per value, as the store uses it). Each figure is printed with its ratio to that cost, so
// machine noise largely cancels.
#include "bench_timer.h"

#include "kernel/random_source.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_store.h"
#include "ql_logging/log_environment.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEntries = 10000;
constexpr int kPuts = 1000;

QString keyOf(int i)
{
    return u"key%1"_s.arg(i, 5, 10, QLatin1Char('0'));
}

QString valueOf(int i)
{
    return u"setting value number %1 of the benchmark, about eighty characters of text long"_s.arg(i);
}

QByteArray encodingOf(int i)
{
    ql::BoxWriter writer;
    writer.writeValue(ql::BoxValue(valueOf(i)));
    return writer.take();
}

// Encrypts (or decrypts) `count` value encodings with AES-256-CBC, one context per value.
double rawAes(const char* label, const QByteArray& key, int count, bool decrypt)
{
    std::vector<QByteArray> inputs;
    const QByteArray iv(16, '\x24');
    for (int i = 0; i < count; ++i) {
        QByteArray plain = encodingOf(i);
        if (decrypt) {
            ql::BoxCipher cipher(key, [iv] { return iv; });
            plain = cipher.encrypt(plain).mid(16);
        }
        inputs.push_back(plain);
    }
    QByteArray out(4096, Qt::Uninitialized);
    return ql::bench::measure(label, count, [&](int i) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        auto* target = reinterpret_cast<unsigned char*>(out.data());
        const auto* source = reinterpret_cast<const unsigned char*>(inputs[std::size_t(i)].constData());
        const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
        const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
        if (decrypt)
            EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, k, v);
        else
            EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, k, v);
        const int size = int(inputs[std::size_t(i)].size());
        if (decrypt) {
            EVP_DecryptUpdate(context, target, &written, source, size);
            EVP_DecryptFinal_ex(context, target + written, &written);
        } else {
            EVP_EncryptUpdate(context, target, &written, source, size);
            EVP_EncryptFinal_ex(context, target + written, &written);
        }
        EVP_CIPHER_CTX_free(context);
    });
}

void ratio(const char* what, double store, double raw)
{
    std::printf("  => %s: %.1f x the raw AES-256-CBC cost\n", what, store / raw);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ql::setCurrentEnvironment(u"Environment.prod"_s);
    QTemporaryDir dir;
    const QByteArray key = ql::secureRandomBytes(32);
    auto cipher = std::make_shared<const ql::BoxCipher>(key);

    {
        ql::BoxStore store;
        store.setFolder(dir.path());
        auto box = store.open(u"large"_s, cipher);
        ql::Box::Entries entries;
        for (int i = 0; i < kEntries; ++i)
            entries.append({keyOf(i), valueOf(i)});
        box->putAll(entries);
    }

    // 1. Opening a box of 10,000 entries (read, check and decrypt every frame).
    const double open = ql::bench::measure("open, 10,000 entries", 1, [&](int) {
        ql::BoxStore store;
        store.setFolder(dir.path());
        store.open(u"large"_s, cipher);
    });
    const double openRaw = rawAes("raw AES decrypt, 10,000 values", key, kEntries, true);
    ratio("open", open, openRaw);

    ql::BoxStore store;
    store.setFolder(dir.path());
    auto box = store.open(u"puts"_s, cipher);

    // 2. 1,000 single puts: one frame and one append each.
    const double single = ql::bench::measure("put, single", kPuts, [&](int i) { box->put(keyOf(i), valueOf(i)); });
    const double putRaw = rawAes("raw AES encrypt, 1,000 values", key, kPuts, false);
    ratio("single puts", single, putRaw);

    // 3. One batch of 1,000 puts: one append.
    ql::Box::Entries batch;
    for (int i = 0; i < kPuts; ++i)
        batch.append({keyOf(kPuts + i), valueOf(i)});
    const double batched = ql::bench::measure("putAll, one batch of 1,000", 1, [&](int) { box->putAll(batch); });
    ratio("batch of puts", batched, putRaw);

    // 4. Compaction of the 10,000-entry box after 1,400 overwrites (below the automatic threshold):
    //    the live frames are copied as they are, without decrypting.
    auto large = store.open(u"large"_s, cipher);
    ql::Box::Entries overwrites;
    for (int i = 0; i < 1400; ++i)
        overwrites.append({keyOf(i * 7), valueOf(i)});
    large->putAll(overwrites);
    const double compaction = ql::bench::measure("compact, 10,000 live of 11,400", 1, [&](int) { large->compact(); });
    ratio("compaction", compaction, openRaw);
    return 0;
}
