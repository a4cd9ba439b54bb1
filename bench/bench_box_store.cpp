// The box store against the raw cost of the same bytes through AES-256-CBC alone (OpenSSL, one
// context per value, as the store uses it). Each figure is printed with its ratio to that cost, so
// machine noise largely cancels.
#include "kernel/random_source.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_store.h"
#include "ql_logging/log_environment.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The value encodings, or (to decrypt) their AES-256-CBC ciphertexts, made once: one cipher object for all
// (a guarded cipher per value would cost more than the measured work).
std::vector<QByteArray> rawInputs(const QByteArray& key, int count, bool decrypt)
{
    std::vector<QByteArray> inputs;
    const QByteArray iv(16, '\x24');
    const ql::BoxCipher cipher(key, [iv] { return iv; });
    for (int i = 0; i < count; ++i) {
        QByteArray plain = encodingOf(i);
        inputs.push_back(decrypt ? cipher.encrypt(plain).mid(16) : plain);
    }
    return inputs;
}

// Encrypts (or decrypts) the inputs with AES-256-CBC, one context per value, as the store does; seconds.
double rawAes(const QByteArray& key, const std::vector<QByteArray>& inputs, bool decrypt)
{
    const QByteArray iv(16, '\x24');
    QByteArray out(4096, Qt::Uninitialized);
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray& input : inputs) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        auto* target = reinterpret_cast<unsigned char*>(out.data());
        const auto* source = reinterpret_cast<const unsigned char*>(input.constData());
        const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
        const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
        if (decrypt)
            EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, k, v);
        else
            EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, k, v);
        const int size = int(input.size());
        if (decrypt) {
            EVP_DecryptUpdate(context, target, &written, source, size);
            EVP_DecryptFinal_ex(context, target + written, &written);
        } else {
            EVP_EncryptUpdate(context, target, &written, source, size);
            EVP_EncryptFinal_ex(context, target + written, &written);
        }
        EVP_CIPHER_CTX_free(context);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template<class Body>
double seconds(Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median time of the store's work and of its raw floor, and the median of the rounds' ratios.
void report(const char* what, const std::vector<double>& store, const std::vector<double>& raw, int per)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < store.size(); ++i)
        ratios.push_back(store[i] / raw[i]);
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-36s %9.3f ms (%8.3f us each)  raw %8.3f ms  ratio %.2fx (rounds %.2f-%.2f)\n", what, median(store) * 1e3,
                median(store) * 1e6 / per, median(raw) * 1e3, median(ratios), ratios.front(), ratios.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ql::setCurrentEnvironment(u"Environment.prod"_s);
    QTemporaryDir dir;
    const QByteArray key = ql::secureRandomBytes(32);
    auto cipher = std::make_shared<const ql::BoxCipher>(key);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    {
        ql::BoxStore store;
        store.setFolder(dir.path());
        auto box = store.open(u"large"_s, cipher);
        ql::Box::Entries entries;
        for (int i = 0; i < kEntries; ++i)
            entries.append({keyOf(i), valueOf(i)});
        box->putAll(entries);
    }
    const std::vector<QByteArray> toDecrypt = rawInputs(key, kEntries, true);
    const std::vector<QByteArray> toEncrypt = rawInputs(key, kPuts, false);

    // Each round measures every figure and its floor, the two in alternating order.
    std::vector<double> open, openRaw, single, putRaw, batched, compaction;
    for (int round = 0; round < rounds; ++round) {
        const bool storeFirst = round % 2 == 0;
        // 1. Opening a box of 10,000 entries (read, check and decrypt every frame).
        const auto openOnce = [&] {
            open.push_back(seconds([&] {
                ql::BoxStore store;
                store.setFolder(dir.path());
                store.open(u"large"_s, cipher);
            }));
        };
        const auto decryptOnce = [&] { openRaw.push_back(rawAes(key, toDecrypt, true)); };
        if (storeFirst) {
            openOnce();
            decryptOnce();
        } else {
            decryptOnce();
            openOnce();
        }

        ql::BoxStore store;
        store.setFolder(dir.path());
        auto box = store.open(u"puts%1"_s.arg(round), cipher);
        // 2. 1,000 single puts: one frame and one append each; 3. one batch of 1,000 puts: one append.
        const auto putsOnce = [&] {
            single.push_back(seconds([&] {
                for (int i = 0; i < kPuts; ++i)
                    box->put(keyOf(i), valueOf(i));
            }));
            ql::Box::Entries batch;
            for (int i = 0; i < kPuts; ++i)
                batch.append({keyOf(kPuts + i), valueOf(i)});
            batched.push_back(seconds([&] { box->putAll(batch); }));
        };
        const auto encryptOnce = [&] { putRaw.push_back(rawAes(key, toEncrypt, false)); };
        if (storeFirst) {
            putsOnce();
            encryptOnce();
        } else {
            encryptOnce();
            putsOnce();
        }

        // 4. Compaction of the 10,000-entry box after 1,400 overwrites (below the automatic threshold): the
        //    live frames are copied as they are, without decrypting.
        auto large = store.open(u"large"_s, cipher);
        ql::Box::Entries overwrites;
        for (int i = 0; i < 1400; ++i)
            overwrites.append({keyOf(i * 7), valueOf(i)});
        large->putAll(overwrites);
        compaction.push_back(seconds([&] { large->compact(); }));
    }

    std::printf("median of %d rounds; each ratio against raw AES-256-CBC of the same values (one context each)\n", rounds);
    report("open, 10,000 entries", open, openRaw, kEntries);
    report("put, 1,000 single", single, putRaw, kPuts);
    report("putAll, one batch of 1,000", batched, putRaw, kPuts);
    report("compact, 10,000 live of 11,400", compaction, openRaw, kEntries);
    return 0;
}
