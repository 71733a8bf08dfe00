/*
 * A minimal Wayland client for the end-to-end tests: one full-screen window
 * showing a checkerboard of one-pixel squares, black at the top-left, in a
 * buffer of the output's mode size, with a viewport at the logical size the
 * compositor gives the window (or, where it names none, the output's logical
 * size as xdg-output gives it). A compositor that shows the buffer 1:1 shows
 * exactly `quelvarin-render --size MODE checkerboard`; one that shifts or
 * resamples it shows otherwise, whatever our program does.
 *
 *     checkerboard_client
 *
 * Runs on WAYLAND_DISPLAY's compositor, on its first output, until it is
 * ended or the compositor closes the window. Once a picture is committed it
 * prints `buffer WxH viewport WxH` on standard output. Exits 1 with a
 * message on standard error when the compositor lacks what it needs.
 */
#define _GNU_SOURCE

#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

/* One instance lives in main and is handed to every listener as data: registry events fill the
   globals, output events the sizes, configure events the asked and shown sizes. */
struct client {
    struct wl_display *display;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct xdg_wm_base *shell;
    struct wp_viewporter *viewporter;
    struct wl_output *output;
    struct zxdg_output_manager_v1 *xdg_outputs;
    int mode_width, mode_height;      /* the output's current mode */
    /* Stays 0 when the compositor offers no xdg-output. */
    int logical_width, logical_height;
    struct wl_surface *surface;
    struct xdg_surface *xdg_surface;
    struct xdg_toplevel *toplevel;
    struct wp_viewport *viewport;
    int asked_width, asked_height;    /* the last configure's size */
    int shown_width, shown_height;    /* the viewport of the picture shown */
    /* Set by the toplevel's close event; main's dispatch loop ends on it. */
    int closed;
};

/* Every fatal case goes through here, so all of them exit with status 1. */
static void die(const char *message)
{
    fprintf(stderr, "checkerboard_client: %s\n", message);
    exit(1);
}

/* Handlers that ignore their event still fill the listener table, since the library calls the slot
   of each event that arrives. */
static void output_geometry(void *data, struct wl_output *output, int32_t x, int32_t y, int32_t mm_width,
                            int32_t mm_height, int32_t subpixel, const char *make, const char *model,
                            int32_t transform)
{
    (void)data, (void)output, (void)x, (void)y, (void)mm_width, (void)mm_height, (void)subpixel;
    (void)make, (void)model, (void)transform;
}

static void output_mode(void *data, struct wl_output *output, uint32_t flags, int32_t width, int32_t height,
                        int32_t refresh)
{
    struct client *client = data;
    (void)output, (void)refresh;
    /* A mode event comes for each mode the output lists; only the one flagged current is kept. */
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        client->mode_width = width;
        client->mode_height = height;
    }
}

static void output_done(void *data, struct wl_output *output) { (void)data, (void)output; }

static void output_scale(void *data, struct wl_output *output, int32_t factor)
{
    (void)data, (void)output, (void)factor;
}

static const struct wl_output_listener output_listener = {
    .geometry = output_geometry, .mode = output_mode, .done = output_done, .scale = output_scale};

static void logical_position(void *data, struct zxdg_output_v1 *output, int32_t x, int32_t y)
{
    (void)data, (void)output, (void)x, (void)y;
}

/* The output's size in logical coordinates, used when a configure names no size. */
static void logical_size(void *data, struct zxdg_output_v1 *output, int32_t width, int32_t height)
{
    struct client *client = data;
    (void)output;
    client->logical_width = width;
    client->logical_height = height;
}

static void logical_done(void *data, struct zxdg_output_v1 *output) { (void)data, (void)output; }

static void logical_name(void *data, struct zxdg_output_v1 *output, const char *name)
{
    (void)data, (void)output, (void)name;
}

/* The description event shares logical_name, since both events carry one string. */
static const struct zxdg_output_v1_listener logical_listener = {
    .logical_position = logical_position, .logical_size = logical_size, .done = logical_done,
    .name = logical_name, .description = logical_name};

static void ping(void *data, struct xdg_wm_base *shell, uint32_t serial)
{
    (void)data;
    /* Answering each ping keeps the compositor from treating the client as unresponsive. */
    xdg_wm_base_pong(shell, serial);
}

static const struct xdg_wm_base_listener shell_listener = {.ping = ping};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    struct client *client = data;
    /* Version 4 is needed for wl_surface_damage_buffer; each branch keeps only the first global of
       its kind, so the first output listed is the one used. */
    if (strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4 && !client->compositor) {
        client->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0 && !client->shm) {
        client->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0 && !client->shell) {
        client->shell = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(client->shell, &shell_listener, client);
    } else if (strcmp(interface, wp_viewporter_interface.name) == 0 && !client->viewporter) {
        client->viewporter = wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
    } else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !client->xdg_outputs) {
        /* Capped at version 2 and never above what the compositor offers. */
        client->xdg_outputs =
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, version < 2 ? version : 2);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && !client->output) {
        client->output = wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2);
        wl_output_add_listener(client->output, &output_listener, client);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {.global = global, .global_remove = global_remove};

static void release(void *data, struct wl_buffer *buffer)
{
    (void)data;
    /* Each buffer serves one picture and is destroyed once the compositor lets it go; a new size
       makes a new buffer. */
    wl_buffer_destroy(buffer);
}

static const struct wl_buffer_listener buffer_listener = {.release = release};

/* A buffer of the mode's size holding the checkerboard. */
static struct wl_buffer *checkerboard(struct client *client)
{
    /* The buffer is the mode's size in pixels, not the window's; the viewport scales it. For 3840
       by 2160: stride 15360, 33177600 bytes. */
    const int width = client->mode_width, height = client->mode_height;
    const size_t stride = (size_t)width * 4, bytes = stride * (size_t)height;
    /* The pool's size is passed as an int32_t. */
    if (bytes > INT32_MAX) die("the output's mode is too large for one buffer");
    /* The fd is sent with the pool request, so the compositor reads the same memory. */
    const int fd = memfd_create("checkerboard", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)bytes) != 0) die("no memory for the buffer");
    uint32_t *pixels = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) die("no memory for the buffer");
    /* An even x + y is black, so (0, 0) is black and neighbours alternate; XRGB8888 ignores the
       top byte. */
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(size_t)y * (size_t)width + (size_t)x] = (x + y) % 2 == 0 ? 0xff000000u : 0xffffffffu;
    /* The client needs no mapping once the pixels are written; the compositor reads the fd's
       pages. */
    munmap(pixels, bytes);
    struct wl_shm_pool *pool = wl_shm_create_pool(client->shm, fd, (int32_t)bytes);
    struct wl_buffer *buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, (int32_t)stride, WL_SHM_FORMAT_XRGB8888);
    /* Destroying the pool and closing the fd leaves the buffer usable, as the compositor keeps its
       own hold on the memory. */
    wl_shm_pool_destroy(pool);
    close(fd);
    /* No data pointer: release needs only the buffer. */
    wl_buffer_add_listener(buffer, &buffer_listener, NULL);
    return buffer;
}

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states)
{
    /* Without xdg-output the logical size is 0, so a zero-size configure leaves nothing to show. */
    struct client *client = data;
    (void)toplevel, (void)states;
    /* A size of zero leaves it to us: the output's logical size. */
    client->asked_width = width > 0 ? width : client->logical_width;
    client->asked_height = height > 0 ? height : client->logical_height;
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel)
{
    struct client *client = data;
    (void)toplevel;
    client->closed = 1;
}

static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial)
{
    struct client *client = data;
    /* Each configure is acknowledged before any commit, as xdg-shell requires, even when nothing
       is drawn. */
    xdg_surface_ack_configure(xdg_surface, serial);
    /* Full screen is the output's logical size; nothing to show before. */
    if (client->asked_width <= 0 || client->asked_height <= 0) return;
    /* Same size as shown: the commit only applies the acknowledgement, with the old buffer left
       attached. */
    if (client->asked_width == client->shown_width && client->asked_height == client->shown_height) {
        wl_surface_commit(client->surface);
        return;
    }
    /* Damage is in buffer coordinates over the whole mode-size buffer, while the viewport
       destination sets the surface size, e.g. a 3840x2160 buffer shown at 1920x1080. */
    wl_surface_attach(client->surface, checkerboard(client), 0, 0);
    wl_surface_damage_buffer(client->surface, 0, 0, client->mode_width, client->mode_height);
    wp_viewport_set_destination(client->viewport, client->asked_width, client->asked_height);
    wl_surface_commit(client->surface);
    client->shown_width = client->asked_width;
    client->shown_height = client->asked_height;
    /* One line per new picture, so a size change prints again. */
    printf("buffer %dx%d viewport %dx%d\n", client->mode_width, client->mode_height, client->shown_width,
           client->shown_height);
    fflush(stdout);
}

static const struct xdg_surface_listener surface_listener = {.configure = surface_configure};

int main(void)
{
    struct client client = {0};
    client.display = wl_display_connect(NULL);
    if (!client.display) die("no Wayland compositor to connect to");
    struct wl_registry *registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &registry_listener, &client);
    /* The globals, then the output's mode. */
    if (wl_display_roundtrip(client.display) < 0 || wl_display_roundtrip(client.display) < 0)
        die("the compositor went away");
    if (!client.compositor || !client.shm || !client.shell || !client.viewporter || !client.output)
        die("the compositor lacks wl_compositor 4, wl_shm, xdg_wm_base, wp_viewporter or an output");
    /* A mode of zero would make an empty buffer. */
    if (client.mode_width <= 0 || client.mode_height <= 0) die("the output named no current mode");
    /* The logical size gets its own roundtrip before the window exists, so the first configure can
       already fall back to it. */
    if (client.xdg_outputs) {
        struct zxdg_output_v1 *logical = zxdg_output_manager_v1_get_xdg_output(client.xdg_outputs, client.output);
        zxdg_output_v1_add_listener(logical, &logical_listener, &client);
        if (wl_display_roundtrip(client.display) < 0) die("the compositor went away");
    }

    /* The viewport exists before the first commit, so the first picture is already scaled. */
    client.surface = wl_compositor_create_surface(client.compositor);
    client.viewport = wp_viewporter_get_viewport(client.viewporter, client.surface);
    client.xdg_surface = xdg_wm_base_get_xdg_surface(client.shell, client.surface);
    xdg_surface_add_listener(client.xdg_surface, &surface_listener, &client);
    client.toplevel = xdg_surface_get_toplevel(client.xdg_surface);
    xdg_toplevel_add_listener(client.toplevel, &toplevel_listener, &client);
    xdg_toplevel_set_title(client.toplevel, "checkerboard");
    /* Fullscreen on the bound output, so a configure with no size falls back to that output's
       logical size. */
    xdg_toplevel_set_fullscreen(client.toplevel, client.output);
    /* This first commit, with no buffer attached, asks for the initial configure; drawing waits
       for it. */
    wl_surface_commit(client.surface);

    /* Runs until close or a dispatch error, which covers the compositor going away; either way the
       exit status is 0. */
    while (!client.closed && wl_display_dispatch(client.display) >= 0) {
    }
    wl_display_disconnect(client.display);
    return 0;
}
