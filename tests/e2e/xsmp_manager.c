/* A session manager for the tests, as small as the X session management
 * protocol allows: it takes any client that connects, and asks them to save
 * when told on standard input.
 *
 *   xsmp_manager
 *
 * Prints "SESSION_MANAGER=ADDRESS" first, then "registered" when a client
 * registers. A line "save" on standard input asks every client to save
 * yourself at a shutdown (global and local, no interaction), and "saved" is
 * printed once each has answered that it is done; "die" asks them to end.
 * It ends at the end of its standard input. */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_CLIENTS 8

static SmsConn clients[MAX_CLIENTS];
static int clientCount;
static int savesPending;

static Status RegisterClient(SmsConn conn, SmPointer data, char *previousId)
{
    (void)data;
    free(previousId);
    char *id = SmsGenerateClientID(conn);
    char fallback[] = "1quelvarintest";
    SmsRegisterClientReply(conn, id != NULL ? id : fallback);
    free(id);
    if (clientCount < MAX_CLIENTS) clients[clientCount++] = conn;
    printf("registered\n");
    return 1;
}

static void InteractRequest(SmsConn conn, SmPointer data, int dialogType)
{
    (void)data;
    (void)dialogType;
    SmsInteract(conn);
}

static void InteractDone(SmsConn conn, SmPointer data, Bool cancelShutdown)
{
    (void)conn;
    (void)data;
    (void)cancelShutdown;
}

static void SaveYourselfRequest(SmsConn conn, SmPointer data, int saveType, Bool shutdown, int interactStyle,
                                Bool fast, Bool global)
{
    (void)conn;
    (void)data;
    (void)saveType;
    (void)shutdown;
    (void)interactStyle;
    (void)fast;
    (void)global;
}

static void SaveYourselfPhase2Request(SmsConn conn, SmPointer data)
{
    (void)data;
    SmsSaveYourselfPhase2(conn);
}

static void SaveYourselfDone(SmsConn conn, SmPointer data, Bool success)
{
    (void)conn;
    (void)data;
    if (savesPending > 0 && --savesPending == 0) printf(success ? "saved\n" : "not saved\n");
}

static void Forget(SmsConn conn)
{
    for (int i = 0; i < clientCount; ++i) {
        if (clients[i] == conn) clients[i] = clients[--clientCount];
    }
}

static void CloseConnection(SmsConn conn, SmPointer data, int count, char **reasons)
{
    (void)data;
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    Forget(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

static void SetProperties(SmsConn conn, SmPointer data, int count, SmProp **properties)
{
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
    free(properties);
}

static void DeleteProperties(SmsConn conn, SmPointer data, int count, char **names)
{
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

static void GetProperties(SmsConn conn, SmPointer data)
{
    (void)data;
    SmsReturnProperties(conn, 0, NULL);
}

static Status NewClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                        char **failureReason)
{
    (void)conn;
    (void)data;
    (void)failureReason;
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

/* Every client of this test's own machine is let in. */
static Bool AnyHost(char *hostName)
{
    (void)hostName;
    return True;
}

/* A client that goes away is no reason to end, as the default handler
 * would. */
static void IgnoreIOError(IceConn conn)
{
    (void)conn;
}

int main(void)
{
    IceSetIOErrorHandler(IgnoreIOError);
    setvbuf(stdout, NULL, _IOLBF, 0);
    char error[256];
    if (!SmsInitialize("quelvarin-test", "1", NewClient, NULL, AnyHost, sizeof error, error)) {
        fprintf(stderr, "xsmp_manager: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj *listeners = NULL;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error) || listenCount == 0) {
        fprintf(stderr, "xsmp_manager: cannot listen: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i) IceSetHostBasedAuthProc(listeners[i], AnyHost);
    char *address = IceComposeNetworkIdList(listenCount, listeners);
    printf("SESSION_MANAGER=%s\n", address);
    free(address);

    enum { MAX_CONNECTIONS = 16 };
    IceConn connections[MAX_CONNECTIONS];
    int connectionCount = 0;
    for (;;) {
        struct pollfd fds[1 + 8 + MAX_CONNECTIONS];
        int n = 0;
        fds[n++] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
        for (int i = 0; i < listenCount && i < 8; ++i)
            fds[n++] = (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        for (int i = 0; i < connectionCount; ++i)
            fds[n++] = (struct pollfd){.fd = IceConnectionNumber(connections[i]), .events = POLLIN};
        if (poll(fds, (nfds_t)n, -1) < 0) continue;

        if (fds[0].revents != 0) {
            char line[64];
            if (fgets(line, sizeof line, stdin) == NULL) break;
            if (strcmp(line, "save\n") == 0) {
                savesPending = clientCount;
                for (int i = 0; i < clientCount; ++i)
                    SmsSaveYourself(clients[i], SmSaveBoth, True, SmInteractStyleNone, False);
                if (clientCount == 0) printf("no clients\n");
            } else if (strcmp(line, "die\n") == 0) {
                for (int i = 0; i < clientCount; ++i) SmsDie(clients[i]);
            }
        }
        int at = 1;
        for (int i = 0; i < listenCount && i < 8; ++i, ++at) {
            if (fds[at].revents == 0) continue;
            IceAcceptStatus accepted;
            IceConn conn = IceAcceptConnection(listeners[i], &accepted);
            if (conn != NULL && connectionCount < MAX_CONNECTIONS) connections[connectionCount++] = conn;
        }
        int kept = 0;
        for (int i = 0; i < connectionCount; ++i, ++at) {
            IceConn conn = connections[i];
            if (fds[at].revents != 0) {
                /* A connection that the client closed is gone once this
                 * returns; one that failed is closed here. */
                const IceProcessMessagesStatus status = IceProcessMessages(conn, NULL, NULL);
                if (status == IceProcessMessagesConnectionClosed) continue;
                const IceConnectStatus state = IceConnectionStatus(conn);
                if (status == IceProcessMessagesIOError || state == IceConnectIOError || state == IceConnectRejected) {
                    IceCloseConnection(conn);
                    continue;
                }
            }
            connections[kept++] = conn;
        }
        connectionCount = kept;
    }
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}
