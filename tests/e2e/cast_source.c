/* A still picture as a PipeWire video source, for the tests' own screen
 * cast back end of the desktop portal (screencast_backend.py).
 *
 *   cast_source FILE WIDTH HEIGHT
 *
 * FILE holds WIDTH x HEIGHT pixels of four bytes, blue, green, red and one
 * more (ImageMagick's `bgra:`). The source drives its own graph and sends
 * the picture ten times a second as BGRx frames at that size, in shared
 * memory, to whoever links to it. Prints its node's id on a line of its own
 * once it is ready, and runs until SIGTERM or SIGINT. */
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Shared by every callback through its data pointer: the loop to quit, the stream, the timer that
   paces frames and the picture, which main reads once and frees after the loop ends. */
struct cast {
	struct pw_main_loop *loop;
	struct pw_stream *stream;
	struct spa_hook listener;
	struct spa_source *timer;
	unsigned char *pixels;
	uint32_t width, height;
	/* Set once the node id is printed, so a later return to the paused state prints nothing more. */
	int announced;
};

static void on_process(void *data)
{
	struct cast *cast = data;
	/* With no free buffer the frame is skipped; the timer asks again 100 ms later. */
	struct pw_buffer *buffer = pw_stream_dequeue_buffer(cast->stream);
	if (buffer == NULL)
		return;
	struct spa_data *d = &buffer->buffer->datas[0];
	/* For 640 by 480, stride is 2560 and size 1228800; with sides capped at 16384 by main, size
	   stays at most 2^30 and fits in 32 bits. */
	uint32_t stride = cast->width * 4, size = stride * cast->height;
	/* An unmapped or too small buffer goes back without new data, its chunk left as it was. */
	if (d->data != NULL && d->maxsize >= size) {
		memcpy(d->data, cast->pixels, size);
		d->chunk->offset = 0;
		d->chunk->stride = (int32_t)stride;
		d->chunk->size = size;
	}
	pw_stream_queue_buffer(cast->stream, buffer);
}

static void on_state_changed(void *data, enum pw_stream_state old, enum pw_stream_state state, const char *error)
{
	struct cast *cast = data;
	(void)old;
	if (state == PW_STREAM_STATE_ERROR) {
		fprintf(stderr, "cast_source: %s\n", error != NULL ? error : "the stream failed");
		pw_main_loop_quit(cast->loop);
		return;
	}
	/* The first paused state means the node exists and has an id, so this is the earliest point
	   the id can be printed. */
	if (state == PW_STREAM_STATE_PAUSED && !cast->announced) {
		printf("%u\n", pw_stream_get_node_id(cast->stream));
		fflush(stdout);
		cast->announced = 1;
	}
	/* While linked, a frame every 100 ms. */
	struct timespec first = {0, 1}, every = {0, 100 * 1000 * 1000}, none = {0, 0};
	/* A first expiry after 1 ns starts frames at once on streaming; any other state gets zero
	   values, which disarm the timer. */
	int streaming = state == PW_STREAM_STATE_STREAMING;
	pw_loop_update_timer(pw_main_loop_get_loop(cast->loop), cast->timer, streaming ? &first : &none,
			     streaming ? &every : &none, false);
}

static void on_param_changed(void *data, uint32_t id, const struct spa_pod *param)
{
	struct cast *cast = data;
	/* Only a settled format matters; a cleared format, passed as NULL, needs no buffer request. */
	if (param == NULL || id != SPA_PARAM_Format)
		return;
	uint8_t storage[256];
	struct spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
	/* Asks for 2 to 8 buffers, preferring 4, each of one block holding exactly one picture at the
	   stride on_process writes. */
	const struct spa_pod *params[] = {spa_pod_builder_add_object(
		&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
		SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
		SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
		SPA_PARAM_BUFFERS_size, SPA_POD_Int((int32_t)(cast->width * 4 * cast->height)),
		SPA_PARAM_BUFFERS_stride, SPA_POD_Int((int32_t)(cast->width * 4)))};
	pw_stream_update_params(cast->stream, params, 1);
}

static void on_timeout(void *data, uint64_t expirations)
{
	struct cast *cast = data;
	(void)expirations;
	/* Each expiry asks the stream for one process call, so frames come at the timer's pace. */
	pw_stream_trigger_process(cast->stream);
}

static void on_signal(void *data, int signal_number)
{
	(void)signal_number;
	/* Quitting returns main from pw_main_loop_run, which then tears down the stream, loop and
	   picture. */
	pw_main_loop_quit(((struct cast *)data)->loop);
}

static const struct pw_stream_events events = {
	PW_VERSION_STREAM_EVENTS,
	.state_changed = on_state_changed,
	.param_changed = on_param_changed,
	.process = on_process,
};

int main(int argc, char **argv)
{
	/* Usage and size errors exit 2; failures to read the file or reach PipeWire exit 1. */
	if (argc != 4) {
		fprintf(stderr, "usage: cast_source FILE WIDTH HEIGHT\n");
		return 2;
	}
	struct cast cast = {0};
	/* atoi gives 0 for non-numbers, and a negative side wraps to a huge unsigned value, so both
	   fail the range check below. */
	cast.width = (uint32_t)atoi(argv[2]);
	cast.height = (uint32_t)atoi(argv[3]);
	if (cast.width < 1 || cast.width > 16384 || cast.height < 1 || cast.height > 16384) {
		fprintf(stderr, "cast_source: each side is 1 to 16384 pixels\n");
		return 2;
	}
	/* Computed in size_t so the product cannot overflow; at 16384 square it is 1 GiB. */
	size_t size = (size_t)cast.width * cast.height * 4;
	cast.pixels = malloc(size);
	FILE *file = fopen(argv[1], "rb");
	if (cast.pixels == NULL || file == NULL || fread(cast.pixels, 1, size, file) != size) {
		fprintf(stderr, "cast_source: cannot read %zu bytes from %s\n", size, argv[1]);
		return 1;
	}
	fclose(file);

	pw_init(&argc, &argv);
	cast.loop = pw_main_loop_new(NULL);
	struct pw_loop *loop = pw_main_loop_get_loop(cast.loop);
	/* The loop handles these signals itself, so on_signal runs on the loop and can quit it
	   directly. */
	pw_loop_add_signal(loop, SIGINT, on_signal, &cast);
	pw_loop_add_signal(loop, SIGTERM, on_signal, &cast);
	cast.timer = pw_loop_add_timer(loop, on_timeout, &cast);
	cast.stream = pw_stream_new_simple(
		loop, "quelvarin-test-cast",
		pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Source",
				  PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME, "quelvarin-test-cast", NULL),
		&events, &cast);
	if (cast.stream == NULL) {
		fprintf(stderr, "cast_source: no PipeWire stream (is PipeWire running?)\n");
		return 1;
	}

	uint8_t storage[1024];
	struct spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
	struct spa_rectangle extent = SPA_RECTANGLE(cast.width, cast.height);
	/* A rate of 0/1 names no fixed rate; pacing comes from the timer. */
	struct spa_fraction rate = SPA_FRACTION(0, 1);
	const struct spa_pod *params[] = {spa_pod_builder_add_object(
		&builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
		SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
		SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
		SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
		SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&extent),
		SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate))};
	/* DRIVER makes this stream drive its graph; MAP_BUFFERS maps each buffer so on_process can
	   memcpy into d->data. */
	if (pw_stream_connect(cast.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
			      PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS,
			      params, 1) != 0) {
		fprintf(stderr, "cast_source: cannot connect the stream\n");
		return 1;
	}
	pw_main_loop_run(cast.loop);
	/* The stream goes before the loop it was made on. */
	pw_stream_destroy(cast.stream);
	pw_main_loop_destroy(cast.loop);
	pw_deinit();
	free(cast.pixels);
	return 0;
}
