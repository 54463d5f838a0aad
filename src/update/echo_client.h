#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Outcome of one echo request.
struct TEcho_Result {
    bool Ok = false; // false: the request could not be sent (Error tells why)
    int Bytes = 0;   // bytes of the reply; 0 when no reply came within the time-out
    QString Error;
};

// An ICMP echo client for IPv4: one target, one echo at a time, each waiting for its
// reply or the time-out.
class TEcho_Client {
public:
    virtual ~TEcho_Client() = default;
    // Takes the target of the following echoes. False when the text is no usable
    // address; no name lookup is ever made.
    virtual bool Set_Host(const QString& host) = 0;
    // Sends one echo request and waits for its reply or the time-out.
    virtual TEcho_Result Echo() = 0;
};

// The address of a device as typed: exactly four decimal numbers from 0 to 255 (one to
// three digits each) joined by dots, nothing around them. Each number is read as
// decimal, leading zeros and all ("010" is 10, never octal 8). Addresses of "this
// network" (first number 0) are refused: the system would answer them itself. The
// result is in host byte order.
std::optional<uint32_t> Parse_Device_Address(const QString& text);
// The dotted form without leading zeros ("10.9.0.10").
QString Device_Address_Text(uint32_t address);
// The one form of a typed address that is checked, remembered and handed to the
// updater; nothing when the text is no device address.
std::optional<QString> Canonical_Device_Address(const QString& text);

// The ways of sending an echo, tried in this order until one is allowed for the user:
// an unprivileged ICMP datagram socket (allowed by net.ipv4.ping_group_range), a raw
// ICMP socket (needs CAP_NET_RAW), the system's ping program run directly.
enum class TEcho_Method { Datagram_Socket, Raw_Socket, Ping_Program };

QString Echo_Method_Name(TEcho_Method method);

class TSystem_Echo_Client : public TEcho_Client {
public:
    explicit TSystem_Echo_Client(int timeout_ms = 400);

    bool Set_Host(const QString& host) override;
    TEcho_Result Echo() override;

    // Restricts the client to one way of sending (tests and diagnostics).
    void Force_Method(std::optional<TEcho_Method> method) { Forced = method; }
    // The way the last echo was sent, if any was possible.
    std::optional<TEcho_Method> Last_Method() const { return Used; }
    int Timeout_Ms() const { return Timeout; }
    // The target as every way of sending gets it: the canonical dotted form.
    QString Host() const { return Target_Text; }

private:
    enum class TAttempt { Unavailable, Done };
    TAttempt Echo_By_Socket(bool raw, TEcho_Result& result);
    TAttempt Echo_By_Ping_Program(TEcho_Result& result);

    int Timeout;
    std::optional<uint32_t> Target;
    QString Target_Text;
    uint16_t Sequence = 0;
    std::optional<TEcho_Method> Forced;
    std::optional<TEcho_Method> Used;
};
