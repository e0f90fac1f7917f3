"""The data of the local sharing service and what each endpoint does with it.

Every operation takes the signed-in user (or None) and returns an Answer; the HTTP layer in
sharing_service.py has checked the request's form already. Ownership is enforced here (403), so
the client's tests never rely on the client's own checks."""

import base64
import json
import secrets
import threading
import time

ENTITY_TYPES = ["entity_type_0", "entity_type_1", "entity_type_2", "entity_type_3", "entity_type_4"]
TRACE_TYPES = {"entity_type_0": "Amp", "entity_type_1": "Amp + Cab", "entity_type_2": "Stomp", "entity_type_3": "Stomp + Amp",
               "entity_type_4": "Stomp + Amp + Cab"}
# Account tokens of the account service: the user each one signs in, None for an account that
# has no service user yet (its login answers 404 and it may register).
ACCOUNT_TOKENS = {"acct-alice": "alice", "acct-bob": "bob", "acct-newcomer": None}
# The account service's accounts: e-mail address -> (password, account token, verified).
ACCOUNTS = {"alice@example.com": ("alice-password", "acct-alice", True), "bob@example.com": ("bob-password", "acct-bob", True),
            "newcomer@example.com": ("newcomer-password", "acct-newcomer", True),
            "unverified@example.com": ("unverified-password", "acct-unverified", False)}
ACCOUNT_TOKEN_LIFETIME_S = 3600
SEED_ITEMS = 70
JOB_STEPS = [("pending", 0), ("inprogress", 25), ("inprogress", 50), ("inprogress", 75), ("succeeded", 100)]
TRAINING_RESULT = {"model": {"version": "0.5.1", "architecture": "WaveNet", "weights": [0.25, -0.5, 0.125]}, "esr": 0.0125}


class Answer:
    def __init__(self, status, body=b"", headers=None):
        self.status = status
        self.body = body
        self.headers = headers or []


def json_answer(status, value, headers=None):
    return Answer(status, json.dumps(value).encode("utf-8"), [("Content-Type", "application/json")] + (headers or []))


def detail(status, text):
    return json_answer(status, {"detail": text})


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


class ServiceState:
    def __init__(self, base_url):
        self.base_url = base_url
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.users = {}
            for name, user_type in (("alice", "regular"), ("bob", "verified"), ("dee dee", "regular")):
                self._add_user(name, user_type)
            self.account_users = dict(ACCOUNT_TOKENS)
            self.tokens = {}
            self.refresh_tokens = {}
            self.serial = 0
            self.follows = {("bob", "alice")}
            self.likes = set()
            self.jobs = {}
            self.items = []
            for i in range(SEED_ITEMS - 2):
                self._add_item("p%04d" % (1001 + i), "Trace %02d %s" % (i + 1, ("Crunch", "Clean", "Lead", "Fuzz")[i % 4]),
                               ENTITY_TYPES[i % 5], "alice" if i % 2 == 0 else "bob", downloads=(i * 7) % 23, created=i)
            # Names and ids a client must never use raw: in a path, as a file name.
            self._add_item("../../v1/user_info", "Crunch & Plexi", "entity_type_1", "bob", downloads=3, created=68)
            self._add_item("p2000", "../../escaped trace", "entity_type_0", "alice", downloads=1, created=69)

    def _add_user(self, name, user_type):
        self.users[name] = {"id": str(1001 + len(self.users)), "name": name, "user_type": user_type, "bio": "",
                            "image": "", "picture": b""}

    def _add_item(self, item_id, name, entity_type, owner, downloads, created, data=None, metadata=None):
        self.items.append({
            "id": item_id, "name": name, "entity_type": entity_type, "owner": owner, "downloads": downloads,
            "created_at": "2024-01-%02dT%02d:00:00Z" % (1 + created // 24, created % 24),
            "metadata": metadata if metadata is not None else {
                "TraceType": TRACE_TYPES[entity_type], "InstrumentType": "Guitar", "GainType": "Crunch",
                "Amplifier": "Plexi", "Cabinet": "4x12", "Microphone": "57", "Stomp": "", "Notes": "seed %s" % item_id},
            "data": data if data is not None else json.dumps({"Name": name, "TraceData": "e30="}).encode("utf-8")})

    # ---- tokens ------------------------------------------------------------------------------

    def _issue_token(self, user_name):
        """A token whose payload encodes to text holding both "-" and "_", so a client that
        decodes it with the standard Base64 alphabet fails."""
        self.serial += 1
        header = b64url(b'{"alg":"none","typ":"JWT"}')
        for k in range(12):
            claims = {"sub": self.users[user_name]["id"], "exp": int(time.time()) + 3600, "n": "%d" % self.serial,
                      "p": "x" * k + "???>>>~~~???>>>"}
            payload = b64url(json.dumps(claims, separators=(",", ":")).encode("utf-8"))
            if "-" in payload and "_" in payload:
                break
        token = "%s.%s.%s" % (header, payload, b64url(b"not-checked"))
        self.tokens[token] = user_name
        return token

    def token_for(self, user_name):
        with self.lock:
            return self._issue_token(user_name)

    def user_of_token(self, token):
        with self.lock:
            return self.tokens.get(token)

    def _signed_in(self, user_name):
        return Answer(201, b"", [("authorization", "Bearer " + self._issue_token(user_name))])

    def login(self, account_token):
        with self.lock:
            if account_token not in self.account_users:
                return detail(401, "Unknown account")
            user_name = self.account_users[account_token]
            if user_name is None:
                return detail(404, "No user for this account")
            return self._signed_in(user_name)

    def register(self, account_token, user_name):
        with self.lock:
            if account_token not in self.account_users:
                return detail(401, "Unknown account")
            if self.account_users[account_token] is not None:
                return detail(409, "This account has a user already")
            if not isinstance(user_name, str) or not 3 <= len(user_name) <= 32:
                return detail(400, "A user name has 3 to 32 characters")
            if user_name in self.users:
                return detail(409, "This user name is taken")
            self._add_user(user_name, "regular")
            self.account_users[account_token] = user_name
            return self._signed_in(user_name)

    # ---- the account service ---------------------------------------------------------------

    def _account_tokens(self, account_token):
        self.serial += 1
        refresh = "refresh-%d-%s" % (self.serial, secrets.token_hex(8))
        self.refresh_tokens[refresh] = account_token
        return {"access_token": account_token, "refresh_token": refresh, "expires_in": ACCOUNT_TOKEN_LIFETIME_S}

    def account_sign_in(self, email, password):
        with self.lock:
            account = ACCOUNTS.get(email) if isinstance(email, str) else None
            if account is None or account[0] != password:
                return json_answer(401, {"error": "Wrong e-mail address or password."})
            answer = self._account_tokens(account[1])
            answer["verified"] = account[2]
            if not account[2]:
                del self.refresh_tokens[answer["refresh_token"]]
                answer["refresh_token"] = ""
            return json_answer(200, answer)

    def account_refresh(self, refresh_token):
        with self.lock:
            account_token = self.refresh_tokens.pop(refresh_token, None) if isinstance(refresh_token, str) else None
            if account_token is None:
                return json_answer(401, {"error": "Session expired"})
            return json_answer(200, self._account_tokens(account_token))

    def revoke_refresh_tokens(self):
        with self.lock:
            self.refresh_tokens = {}

    # ---- items -------------------------------------------------------------------------------

    def _item_json(self, item, viewer):
        likes = sum(1 for _, item_id in self.likes if item_id == item["id"])
        return {"id": item["id"], "name": item["name"], "entity_type": item["entity_type"], "download_count": item["downloads"],
                "like_count": likes, "entity_metadata": item["metadata"], "user_name": item["owner"],
                "user_type": self.users[item["owner"]]["user_type"], "created_at": item["created_at"],
                "liked": (viewer, item["id"]) in self.likes, "downloaded": False, "belongs": item["owner"] == viewer}

    def _user_json(self, user, viewer):
        name = user["name"]
        return {"name": name, "user_type": user["user_type"],
                "num_followers": sum(1 for _, followee in self.follows if followee == name),
                "num_followees": sum(1 for follower, _ in self.follows if follower == name),
                "image": user["image"], "bio": user["bio"],
                "image_url": "%s/images/%s" % (self.base_url, user["image"]) if user["image"] else "",
                "is_following": (viewer, name) in self.follows}

    def _find_item(self, item_id):
        return next((item for item in self.items if item["id"] == item_id), None)

    def search(self, viewer, params):
        page, size = int(params["page"]), int(params["page-size"])
        if page < 1 or not 1 <= size <= 100:
            return detail(400, "Invalid page")
        with self.lock:
            found = [item for item in self.items
                     if params.get("entity_type", item["entity_type"]) == item["entity_type"]
                     and params.get("user_name", item["owner"]) == item["owner"]
                     and params.get("search", "").lower() in item["name"].lower()]
            sort = params.get("sort")
            if sort == "desc_popularity":
                found.sort(key=lambda item: (-item["downloads"], item["id"]))
            elif sort in ("desc_datetime", "asc_datetime"):
                found.sort(key=lambda item: item["created_at"], reverse=sort == "desc_datetime")
            answer = {"current_page": page, "page_size": size, "total_pages": (len(found) + size - 1) // size,
                      "items": [self._item_json(item, viewer) for item in found[(page - 1) * size:page * size]]}
            if params.get("user_name") in self.users:
                answer["user_info"] = self._user_json(self.users[params["user_name"]], viewer)
            return json_answer(200, answer)

    def like(self, viewer, item_id, on):
        with self.lock:
            if self._find_item(item_id) is None:
                return detail(404, "No such item")
            (self.likes.add if on else self.likes.discard)((viewer, item_id))
            return json_answer(200, {"liked": on})

    def download(self, viewer, item_id, escaped_id):
        with self.lock:
            item = self._find_item(item_id)
            if item is None:
                return detail(404, "No such item")
            item["downloads"] += 1
            return json_answer(200, {"url": "%s/files/%s" % (self.base_url, escaped_id)})

    def file(self, item_id):
        with self.lock:
            item = self._find_item(item_id)
            return Answer(200, item["data"], [("Content-Type", "application/octet-stream")]) if item else detail(404, "No such file")

    def upload(self, viewer, fields, files):
        try:
            metadata = json.loads(fields["entity_metadata"].decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return detail(400, "entity_metadata is no JSON")
        name = fields["name"].decode("utf-8", "replace")
        entity_type = fields["entity_type"].decode("utf-8", "replace")
        if entity_type not in ENTITY_TYPES:
            return detail(400, "Unknown entity type")
        with self.lock:
            same_name = [item for item in self.items if item["name"] == name]
            if any(item["owner"] != viewer for item in same_name):
                return detail(403, "Not your item")
            self.items = [item for item in self.items if item not in same_name]
            self.serial += 1
            self._add_item("u%04d" % self.serial, name, entity_type, viewer, 0, 70, files["preset_file"][1], metadata)
            return json_answer(201, {"id": "u%04d" % self.serial})

    def delete_item(self, viewer, item_id):
        with self.lock:
            item = self._find_item(item_id)
            if item is None:
                return detail(404, "No such item")
            if item["owner"] != viewer:
                return detail(403, "Not your item")
            self.items.remove(item)
            return json_answer(200, {"deleted": item_id})

    # ---- users -------------------------------------------------------------------------------

    def user_info(self, viewer):
        with self.lock:
            return json_answer(200, self._user_json(self.users[viewer], viewer))

    def update_user_info(self, viewer, fields, files, picture_size):
        if "profile_pic" in files and picture_size != (220, 220):
            return detail(400, "The picture must be a 220x220 JPEG")
        with self.lock:
            user = self.users[viewer]
            if "bio" in fields:
                user["bio"] = fields["bio"].decode("utf-8", "replace")
            if "profile_pic" in files:
                user["image"], user["picture"] = "%s.jpg" % user["id"], files["profile_pic"][1]
            return json_answer(200, self._user_json(user, viewer))

    def follow(self, viewer, name, on):
        with self.lock:
            if name not in self.users:
                return detail(404, "No such user")
            if name == viewer:
                return detail(400, "Users cannot follow themselves")
            (self.follows.add if on else self.follows.discard)((viewer, name))
            return json_answer(200, {"following": on})

    def follow_list(self, viewer, name, followers):
        with self.lock:
            if name not in self.users:
                return detail(404, "No such user")
            names = sorted(f if followers else g for f, g in self.follows if (g if followers else f) == name)
            return json_answer(200, [self._user_json(self.users[n], viewer) for n in names])

    def image(self, name):
        with self.lock:
            user = next((u for u in self.users.values() if u["image"] == name and u["image"]), None)
            return Answer(200, user["picture"], [("Content-Type", "image/jpeg")]) if user else detail(404, "No such image")

    # ---- cloud training jobs -----------------------------------------------------------------

    def _job_json(self, job):
        return {"id": job["id"], "name": job["name"], "status": job["status"], "progress": job["progress"], "url": job["url"]}

    def _owned_job(self, viewer, job_id):
        job = self.jobs.get(job_id)
        if job is None:
            return None, detail(404, "No such job")
        if job["owner"] != viewer:
            return None, detail(403, "Not your job")
        return job, None

    def create_job(self, viewer, name, parameters):
        if not isinstance(parameters, dict) or not isinstance(name, str):
            return detail(400, "A job needs a name and a parameter object")
        with self.lock:
            self.serial += 1
            job_id = "job-%d" % self.serial
            self.jobs[job_id] = {"id": job_id, "name": name, "owner": viewer, "parameters": parameters, "status": "created",
                                 "progress": 0, "url": "", "recording": None, "step": 0}
            return json_answer(201, {"id": job_id, "url": "%s/storage/%s" % (self.base_url, job_id)})

    def store_recording(self, job_id, data):
        with self.lock:
            job = self.jobs.get(job_id)
            if job is None:
                return detail(404, "No such storage")
            job["recording"] = data
            return Answer(200)

    def start_job(self, viewer, job_id):
        with self.lock:
            job, refusal = self._owned_job(viewer, job_id)
            if refusal:
                return refusal
            if not job["recording"]:
                return detail(409, "No recording uploaded")
            job["status"], job["progress"] = "registered", 0
            return json_answer(200, self._job_json(job))

    def get_job(self, viewer, job_id):
        """Each poll moves a running job one step on, until it has succeeded."""
        with self.lock:
            job, refusal = self._owned_job(viewer, job_id)
            if refusal:
                return refusal
            if job["status"] in ("registered", "pending", "inprogress"):
                job["status"], job["progress"] = JOB_STEPS[min(job["step"], len(JOB_STEPS) - 1)]
                job["step"] += 1
                if job["status"] == "succeeded":
                    job["url"] = "%s/results/%s" % (self.base_url, job_id)
            return json_answer(200, self._job_json(job))

    def delete_job(self, viewer, job_id):
        with self.lock:
            job, refusal = self._owned_job(viewer, job_id)
            if refusal:
                return refusal
            job["status"] = "deleted"
            return json_answer(200, self._job_json(job))

    def result(self, job_id):
        with self.lock:
            job = self.jobs.get(job_id)
            if job is None or job["status"] != "succeeded":
                return detail(404, "No result")
            return json_answer(200, TRAINING_RESULT)
