// Reliable datagrams over UDP sockets: a checksum, a sequence number,
// acknowledgements, duplicate suppression and resending. Switched on per
// socket (network_set_config 2 and 3); its state is one for the program.
//
// Layouts (little-endian; checksum = CRC-32 of every byte after it, from all
// ones, without the final inversion):
//   type 0 plain            u32 checksum, u8 0, 3 bytes              then payload
//   type 1 reliable         u32 checksum, u8 1, 3 bytes, u32 sequence then payload
//   type 2 acknowledgement  u32 checksum, u8 2, 3 bytes, u32 sequence then u32 numbers
// A datagram too short for its type is dropped before its checksum is read.
//
// The checksum only finds damage: anyone can compute it, so nothing here is
// authenticated, and duplicates are recognised only within the last 255
// numbers of a peer. What a spoofing sender can make this side keep is
// capped: peers (the idlest goes), datagrams kept for resending (the oldest
// goes), and resends of each one.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

constexpr int32_t RELY_RING = 255;

struct RelyPeer {
    std::string address;
    int32_t port = 0;
    int32_t socketId = -1;
    uint32_t received[RELY_RING] = {};
    // Ring indices: the numbers from acknowledged up to (not including)
    // write wait for acknowledgement, at most 254 of them.
    uint8_t acknowledged = 0;
    uint8_t write = 0;
    int64_t lastAcknowledgement = 0;  // microseconds
    int64_t lastHeard = 0;
};

struct RelyPending {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;  // whole, as sent
    std::string address;            // dotted text, as acknowledgements come from
    int32_t port = 0;
    int32_t socketId = -1;
    int64_t sent = 0;  // microseconds, last send
    int32_t resends = 0;
};

struct CRelyState {
    uint32_t sequence = 1;
    std::list<RelyPeer> peers;         // in order of first contact
    std::list<RelyPending> pending;    // in order of last send
    float resendTime = 3.0f;           // seconds ("resend_time", at most 30)
    float acknowledgementTime = 1.0f;  // seconds ("ack_send_time", at most 10)
    size_t maxPeers = 64;
    size_t maxPending = 1024;
    int32_t maxResends = 10;
    // A peer heard from no longer than this, with nothing waiting, is forgotten.
    int64_t peerIdleUs = 120'000'000;
};
extern CRelyState Rely;

// Sends size bytes as a reliable datagram from the socket of the entry and
// keeps it for resending: the payload bytes sent, -4 when 0-12 bytes went
// out, or a negative send code less 12.
int64_t Rely_SendReliable(int32_t socketId, const char* address, int32_t port, const uint8_t* data,
                          int64_t size);
// A received datagram: its payload inside data (with *payloadSize), or null
// when it is dropped, a duplicate or an acknowledgement.
const uint8_t* Rely_ReceiveDatagram(int32_t socketId, const uint8_t* data, int64_t length,
                                    const char* address, int32_t port, int64_t* payloadSize);
// Once per frame: due acknowledgements, then at most one resend.
void Rely_ProcessTimers();
// "resend_time" and "ack_send_time" (names without regard to case); values
// above their limits are ignored.
void Rely_SetOption(const char* name, const char* value);
// Everything forgotten (game end).
void Rely_Reset();
