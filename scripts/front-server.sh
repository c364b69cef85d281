#!/usr/bin/env bash
# The demo's front server: nginx from Debian in front of `sorrel-host serve --identity
# browser`, logging people in with basic authentication against a password file generated
# here for the demo users. It names the logged-in user to serve in X-Remote-User (replacing
# whatever the browser sent) and appends the browser's address to X-Forwarded-For.
#
#   scripts/front-server.sh DIR LISTEN_ADDRESS:PORT BACKEND_PORT
#
# Writes DIR/nginx.conf, DIR/htpasswd and DIR/users.txt (one "login password" a line, fresh
# random passwords each run), then runs nginx in the foreground until it gets SIGTERM or
# SIGQUIT. Started as root, nginx's worker runs as nobody.
set -euo pipefail
dir="$(mkdir -p "$1" && cd "$1" && pwd)"
listen="$2"
backend="$3"
users=(anna ben carla dora emil frieda gustav hanna)

mkdir -p "$dir/tmp"
: > "$dir/htpasswd"
: > "$dir/users.txt"
for user in "${users[@]}"; do
  password="$(openssl rand -base64 12 | tr -dc 'A-Za-z0-9' | head -c 10)"
  echo "$user:$(openssl passwd -apr1 "$password")" >> "$dir/htpasswd"
  echo "$user $password" >> "$dir/users.txt"
done
chmod 600 "$dir/users.txt"

worker_user=""
if [ "$(id -u)" -eq 0 ]; then
  # The worker reads the password file and writes its temporary files.
  worker_user="user nobody nogroup;"
  chmod 644 "$dir/htpasswd"
  chown nobody:nogroup "$dir/tmp"
fi

cat > "$dir/nginx.conf" <<CONF
$worker_user
worker_processes 1;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 256; }
http {
  access_log $dir/access.log;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  client_max_body_size 20m;
  server {
    listen $listen;
    auth_basic "Sorrel demo";
    auth_basic_user_file $dir/htpasswd;
    location / {
      proxy_pass http://127.0.0.1:$backend;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header X-Remote-User \$remote_user;
      proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
      proxy_set_header Authorization "";
    }
  }
}
CONF
exec /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf"
