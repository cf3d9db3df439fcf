# Reads weston's protocol log (scope "proto") and prints "APP_ID TITLE" for each client toplevel at the moment its
# surface first gets a buffer, which is when the compositor has something to show for it. Object ids are only
# unique within one client, so every map is keyed by the client too.
index($0, "][proto] client ") && index($0, " rq ") {
    client = $4
    request = substr($0, index($0, " rq ") + 4)
    split(request, head, /[@.(]/) # interface, object id, request name
    object = client SUBSEP head[2]
    if (head[1] == "xdg_wm_base" && head[3] == "get_xdg_surface") {
        split(request, ids, /[@,)]/) # ... xdg_surface, ID, wl_surface, ID
        surfaceOf[client SUBSEP ids[3]] = ids[5]
    } else if (head[1] == "xdg_surface" && head[3] == "get_toplevel") {
        split(request, ids, /[@)]/)
        toplevelSurface[client SUBSEP ids[3]] = surfaceOf[object]
    } else if (head[1] == "xdg_toplevel" && (head[3] == "set_title" || head[3] == "set_app_id")) {
        value = substr(request, index(request, "(\"") + 2)
        value = substr(value, 1, length(value) - 2)
        surface = client SUBSEP toplevelSurface[object]
        if (head[3] == "set_title")
            title[surface] = value
        else
            appId[surface] = value
        waiting[surface] = 1
    } else if (head[1] == "wl_surface" && head[3] == "attach" && index(request, "(wl_buffer@") && waiting[object]) {
        print appId[object], title[object]
        waiting[object] = 0
    }
}
