/*
 * Sends one ICMP echo request to an IPv4 address and waits for the answer. Set_Host parses the
 * address and must succeed before Echo is called. Echo then tries a datagram socket, a raw socket
 * and the ping program in that order, moving on only when a way is unavailable to this user or
 * system. A result starting with true and a size of 0 means the request went out but no answer
 * came in time; false comes with an error text.
 */
#include "update/echo_client.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint8_t Icmp_Echo_Request = 8;
constexpr uint8_t Icmp_Echo_Reply = 0;
// Payload of our echo requests.
constexpr char Echo_Payload[] = "abcdefghijklmnopqrstuvwabcdefghi";
// Leaves out the terminating zero: 32 bytes of payload, which makes a request of 40 bytes with the
// 8-byte header.
constexpr int Payload_Size = sizeof(Echo_Payload) - 1;
constexpr int Icmp_Header_Size = 8;

// Adds the data as big-endian 16-bit words, folds the carries back in and inverts the sum. A sum
// of 0x12345 folds to 0x2345 + 1 = 0x2346 and gives 0xDCB9. The result is in host order, so the
// caller stores the high byte first.
uint16_t Icmp_Checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t k = 0; k + 1 < size; k += 2)
        sum += uint32_t(data[k]) << 8 | data[k + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (size % 2)
        sum += uint32_t(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

QString System_Error(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// Closes the descriptor on every return path of the echo. A negative descriptor, from a failed
// open, is left alone.
class TSocket {
public:
    explicit TSocket(int fd)
        : Fd(fd)
    {
    }
    ~TSocket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // A copy would close the same descriptor twice, and the second close could hit one opened in
    // between.
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd;
};

// The system's ping program at its usual places; the search path only as a last resort.
QString Find_Ping_Program()
{
    for (const char* path : {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"}) {
        const QFileInfo info(QString::fromLatin1(path));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    // Gives an empty string when nothing is found, which the caller takes as this way being
    // unavailable.
    return QStandardPaths::findExecutable(QStringLiteral("ping"));
}

} // namespace

std::optional<uint32_t> Parse_Device_Address(const QString& text)
{
    // Empty parts are kept, so "1..2.3" reaches the loop with an empty part and is refused there,
    // and "1.2.3.4." has five parts and fails the count.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    uint32_t address = 0;
    for (const QString& part : parts) {
        // At most three digits keeps the value at 999 or below, so the sum cannot overflow before
        // the range check. Leading zeros are accepted and read as decimal: "010" is 10.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        uint32_t value = 0;
        for (const QChar c : part) {
            // Compares with the plain digits only, which refuses signs, spaces and the digits of
            // other scripts.
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + uint32_t(c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        address = address << 8 | value;
    }
    if ((address >> 24) == 0)
        return std::nullopt;
    return address;
}

QString Device_Address_Text(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::optional<QString> Canonical_Device_Address(const QString& text)
{
    if (const std::optional<uint32_t> address = Parse_Device_Address(text))
        return Device_Address_Text(*address);
    return std::nullopt;
}

QString Echo_Method_Name(TEcho_Method method)
{
    switch (method) {
    case TEcho_Method::Datagram_Socket:
        return QStringLiteral("ICMP datagram socket");
    case TEcho_Method::Raw_Socket:
        return QStringLiteral("raw ICMP socket");
    case TEcho_Method::Ping_Program:
        return QStringLiteral("ping program");
    }
    return {};
}

TSystem_Echo_Client::TSystem_Echo_Client(int timeout_ms)
    : Timeout(timeout_ms)
{
}

bool TSystem_Echo_Client::Set_Host(const QString& host)
{
    // A failed parse also clears the previous target, so a later Echo reports an error instead of
    // asking the old host.
    Target = Parse_Device_Address(host);
    // The ping program would read "010" as octal and "09" as a host name.
    Target_Text = Target ? Device_Address_Text(*Target) : QString();
    return Target.has_value();
}

TEcho_Result TSystem_Echo_Client::Echo()
{
    TEcho_Result result;
    Used.reset();
    if (!Target) {
        result.Error = QStringLiteral("no usable target address");
        return result;
    }
    // Raised once per call, so all ways tried in this call share a number, and a late reply to the
    // previous request is not taken for this one.
    ++Sequence;
    const TEcho_Method order[] = {TEcho_Method::Datagram_Socket, TEcho_Method::Raw_Socket,
                                  TEcho_Method::Ping_Program};
    for (const TEcho_Method method : order) {
        // When a method is forced the others are skipped, and if that one is unavailable the call
        // ends with the error below.
        if (Forced && *Forced != method)
            continue;
        TAttempt attempt = TAttempt::Unavailable;
        switch (method) {
        case TEcho_Method::Datagram_Socket:
            attempt = Echo_By_Socket(false, result);
            break;
        case TEcho_Method::Raw_Socket:
            attempt = Echo_By_Socket(true, result);
            break;
        case TEcho_Method::Ping_Program:
            attempt = Echo_By_Ping_Program(result);
            break;
        }
        // Done includes time-outs and errors, not just answers. Trying another way after a
        // time-out would only repeat the wait.
        if (attempt == TAttempt::Done) {
            Used = method;
            return result;
        }
    }
    result = {};
    result.Error =
        QStringLiteral("this user may not send ICMP echo requests (no ICMP socket and no ping program)");
    return result;
}

TSystem_Echo_Client::TAttempt TSystem_Echo_Client::Echo_By_Socket(bool raw, TEcho_Result& result)
{
    const TSocket socket(::socket(AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.Fd < 0) {
        // Refused for this user or not offered by the system: try the next way.
        if (errno == EACCES || errno == EPERM || errno == EPROTONOSUPPORT || errno == EAFNOSUPPORT
            || errno == ESOCKTNOSUPPORT)
            return TAttempt::Unavailable;
        // Other failures, such as having no descriptors left, are reported at once rather than
        // hidden behind the next way.
        result = {false, 0, System_Error("socket", errno)};
        return TAttempt::Done;
    }

    // The kernel replaces the identifier of a datagram socket by its own and delivers
    // only the replies to it; on a raw socket we match identifier, sequence and sender.
    const uint16_t identifier = uint16_t(::getpid() ^ 0x5A3C);
    // Zero-filled so that the code and checksum fields are 0; the checksum has to be computed with
    // its own field at zero and is put in afterwards.
    uint8_t packet[Icmp_Header_Size + Payload_Size] = {};
    packet[0] = Icmp_Echo_Request;
    packet[4] = uint8_t(identifier >> 8);
    packet[5] = uint8_t(identifier);
    // Network order, high byte first: sequence 258 is sent as the bytes 1 and 2. The reply is read
    // back the same way.
    packet[6] = uint8_t(Sequence >> 8);
    packet[7] = uint8_t(Sequence);
    std::memcpy(packet + Icmp_Header_Size, Echo_Payload, Payload_Size);
    const uint16_t checksum = Icmp_Checksum(packet, sizeof(packet));
    packet[2] = uint8_t(checksum >> 8);
    packet[3] = uint8_t(checksum);

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(*Target);
    if (::sendto(socket.Fd, packet, sizeof(packet), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to))
        < 0) {
        result = {false, 0, System_Error("sendto", errno)};
        return TAttempt::Done;
    }

    QElapsedTimer clock;
    clock.start();
    uint8_t reply[1500];
    for (;;) {
        // The time-out covers the whole wait, not each packet. With 1000 ms, a foreign packet
        // arriving after 300 ms leaves 700 ms for the next poll.
        const qint64 left = Timeout - clock.elapsed();
        if (left <= 0)
            break;
        pollfd wait = {socket.Fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        // A signal cut the wait short; the loop goes on with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        sockaddr_in from = {};
        socklen_t from_size = sizeof(from);
        const ssize_t n =
            ::recvfrom(socket.Fd, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
        if (n < 0)
            continue;
        size_t offset = 0;
        if (raw) {
            // A raw socket delivers the IP header too, and every ICMP message of the host.
            if (n < 20)
                continue;
            // The low four bits of the first byte give the IP header length in 32-bit words: 0x45
            // means 5 * 4 = 20 bytes. Options make it longer, so the ICMP part has no fixed
            // position.
            offset = size_t(reply[0] & 0x0F) * 4;
            if (from.sin_addr.s_addr != to.sin_addr.s_addr)
                continue;
        }
        // Guarantees that all eight header bytes read below were received, whatever length the IP
        // header claimed.
        if (size_t(n) < offset + Icmp_Header_Size)
            continue;
        const uint8_t* icmp = reply + offset;
        if (icmp[0] != Icmp_Echo_Reply || icmp[1] != 0)
            continue;
        if (uint16_t(icmp[6] << 8 | icmp[7]) != Sequence)
            continue;
        if (raw && uint16_t(icmp[4] << 8 | icmp[5]) != identifier)
            continue;
        // Counts the ICMP header and payload without the IP header, so a full reply gives 40 on
        // both kinds of socket.
        result = {true, int(size_t(n) - offset), {}};
        return TAttempt::Done;
    }
    result = {true, 0, {}};
    return TAttempt::Done;
}

TSystem_Echo_Client::TAttempt TSystem_Echo_Client::Echo_By_Ping_Program(TEcho_Result& result)
{
    const QString ping = Find_Ping_Program();
    if (ping.isEmpty())
        return TAttempt::Unavailable;

    // Started directly, never through a shell; the target is a checked dotted address.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the summary in English, which the search for "received" below depends on.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setProgram(ping);
    // Turns milliseconds into seconds with a decimal point: 1500 becomes "1.500".
    const QString wait_seconds = QString::number(Timeout / 1000.0, 'f', 3);
    process.setArguments({QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"),
                          QStringLiteral("1"), QStringLiteral("-W"), wait_seconds, QStringLiteral("-s"),
                          QString::number(Payload_Size), Target_Text});
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(2000))
        return TAttempt::Unavailable;
    // ping keeps its own time-out; ours only guards against a program that hangs.
    if (!process.waitForFinished(Timeout + 2000)) {
        // The wait after the kill lets the process end before its object is destroyed. A hanging
        // program counts as no answer, not as an error.
        process.kill();
        process.waitForFinished(1000);
        result = {true, 0, {}};
        return TAttempt::Done;
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit) {
        result = {false, 0, QStringLiteral("ping ended abnormally")};
        return TAttempt::Done;
    }
    switch (process.exitCode()) {
    case 0: {
        // "1 packets transmitted, 1 received": the size of the reply is not in the quiet
        // summary, so report the size we asked for.
        static const QRegularExpression received(QStringLiteral("(\\d+) (packets )?received"));
        const QRegularExpressionMatch match = received.match(output);
        // If the summary has an unexpected form, exit code 0 alone counts as an answer; a readable
        // count of 0 does not.
        const bool answered = !match.hasMatch() || match.captured(1).toInt() > 0;
        result = {true, answered ? Icmp_Header_Size + Payload_Size : 0, {}};
        return TAttempt::Done;
    }
    // Code 1 is how ping reports that no reply came, so it is treated like a socket time-out.
    case 1:
        result = {true, 0, {}};
        return TAttempt::Done;
    default: {
        // Other codes mean ping could not do its work. Its own error text is passed on, or the
        // code when it printed none.
        QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (reason.isEmpty())
            reason = QStringLiteral("ping failed with code %1").arg(process.exitCode());
        result = {false, 0, reason};
        return TAttempt::Done;
    }
    }
}
